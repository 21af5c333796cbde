#pragma once

#include "engine/host/dialogs.h"
#include "engine/host/splithost.h"
#include "engine/host/yield.h"

#include <QCursor>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace pantilo {

// The list of input files (m_fileList): one column, one row per entry, the entry's only
// value its text, the input file's full path, which its tooltip and the name assistive
// tools read also carry whole. Entries are numbered from 1.
//
// Dragging an entry with the mouse button held moves its text one row at a time: each
// entry passed moves one place the other way, and the moved text stays selected. Files
// and folders dropped from the desktop are added (see addDroppedPaths).
class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    FileListView(Dialogs& dialogs, MainWindowPointer& pointer, QWidget* parent = nullptr);

    // The one way entries are added: appended at the end, nothing checked.
    void addListEntry(const QString& text);
    void addListEntries(const QStringList& texts);
    int entryCount() const;
    QString entryText(int position) const;

    // "Clear List": removes every entry, unless the window is busy (the hourglass).
    void clearEntries();
    // Removes the selected entry, unless the window is busy; nothing when none is selected.
    void removeSelectedEntry();
    // The selected entry's number, 0 for none.
    int selectedEntry() const;
    // The entry being moved (its number), 0 for none.
    int draggedEntry() const;

    // The pointer shown while an entry is moved; a file that cannot be loaded leaves the
    // list's pointer as it is.
    void setDragPointerFile(const QString& path);
    // Where the pointer is on the screen, in screen pixels (QCursor::pos by default).
    void setCursorPositionSource(std::function<QPoint()> source);
    // What a dropped folder's walk calls to let the window process its events.
    void setDropYield(Yield yield);
    // What runs the adding of a drop: the window runs it as a task that ends at its next
    // yield once the window has closed. By default the adding simply runs.
    using TaskRunner = std::function<void(const std::function<void()>&)>;
    void setDropRunner(TaskRunner runner);

    // Which entry, if any, to reveal after the dragged text moved into entry position:
    // above the screen row 305 the one before it, from row 365 down the one after it.
    // 0 for none.
    static int entryToReveal(int screenY, int position, int count);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool isBusy() const;
    void startMove();
    void reorderStep(const QPoint& position);
    void exchangeTexts(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    static void setEntryText(QTreeWidgetItem* item, const QString& text);
    QTreeWidgetItem* draggedItem() const;

    Dialogs& m_dialogs;
    MainWindowPointer& m_pointer;
    bool m_reordering = false;
    QPersistentModelIndex m_dragged;
    std::optional<QCursor> m_dragCursor;
    std::function<QPoint()> m_cursorPosition;
    Yield m_dropYield = processPendingEvents;
    TaskRunner m_dropRunner;
};

} // namespace pantilo
