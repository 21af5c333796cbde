/*
 * A one-column list of file paths whose public calls number entries from 1, with 0 meaning none.
 * Pressing on an entry and moving the mouse reorders the list by exchanging texts between the
 * dragged entry and the one under the pointer. It scrolls to a neighbour when the pointer's screen
 * row passes fixed limits. Double-click and Delete remove the selected entry. Removal and clearing
 * do nothing while the pointer shows the hourglass. Dropped local files and folders are added
 * through addDroppedPaths, handed to a runner when one is set.
 */
#include "filelist/filelistview.h"

#include "engine/errors/runtimeerror.h"
#include "filelist/addfiles.h"
#include "filelist/cursorfile.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace pantilo {

namespace {

// Fixed screen rows of the scrolling rule; they do not follow the window.
constexpr int revealPreviousAbove = 305;
constexpr int revealNextFrom = 365;

QString listToolTip()
{
    return QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                          "Move | line to right and out of window to reveal full names.");
}

} // namespace

FileListView::FileListView(Dialogs& dialogs, MainWindowPointer& pointer, QWidget* parent)
    : QTreeWidget(parent), m_dialogs(dialogs), m_pointer(pointer),
      m_cursorPosition([] { return QCursor::pos(); })
{
    setRootIsDecorated(false);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setToolTip(listToolTip());
    viewport()->setToolTip(listToolTip());
    // The column keeps its designed width; a longer name is revealed by widening it.
    header()->setStretchLastSection(false);
}

void FileListView::addListEntry(const QString& text)
{
    // A new item with the list as parent goes to the end.
    setEntryText(new QTreeWidgetItem(this), text);
}

void FileListView::addListEntries(const QStringList& texts)
{
    for (const QString& text : texts)
        addListEntry(text);
}

void FileListView::setEntryText(QTreeWidgetItem* item, const QString& text)
{
    // Text, tooltip and accessible text stay the same, so a name cut off by the fixed column can
    // still be read in full.
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setData(0, Qt::AccessibleTextRole, text);
}

int FileListView::entryCount() const
{
    return topLevelItemCount();
}

QString FileListView::entryText(int position) const
{
    const QTreeWidgetItem* item = topLevelItem(position - 1);
    // Position 0, or one past the count, gives an empty text.
    return item ? item->text(0) : QString();
}

void FileListView::clearEntries()
{
    // The hourglass marks the program as busy, and then the list stays as it is.
    if (isBusy())
        return;
    clear();
}

void FileListView::removeSelectedEntry()
{
    if (isBusy() || entryCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // With single selection, the first selected item is the only one.
    if (!selected.isEmpty())
        delete selected.first();
}

int FileListView::selectedEntry() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

int FileListView::draggedEntry() const
{
    return m_dragged.isValid() ? m_dragged.row() + 1 : 0;
}

void FileListView::setDragPointerFile(const QString& path)
{
    try {
        m_dragCursor = loadCursorFile(path);
    } catch (const RuntimeError&) {
        // After a failed load no drag pointer is set, so startMove leaves the pointer unchanged.
        m_dragCursor.reset();
    }
}

void FileListView::setCursorPositionSource(std::function<QPoint()> source)
{
    m_cursorPosition = std::move(source);
}

void FileListView::setDropYield(Yield yield)
{
    m_dropYield = std::move(yield);
}

void FileListView::setDropRunner(TaskRunner runner)
{
    m_dropRunner = std::move(runner);
}

// With count 5: screenY 300 at position 3 gives 2; at position 1 it gives 0. screenY 400 at
// position 4 gives 5, and at position 5 it gives 0. A row from 305 to 364 gives 0.
int FileListView::entryToReveal(int screenY, int position, int count)
{
    if (screenY < revealPreviousAbove)
        return position - 1 > 0 ? position - 1 : 0;
    if (screenY >= revealNextFrom && position + 1 <= count)
        return position + 1;
    return 0;
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    // Set before the base handling, so every move until release goes to reorderStep instead of the
    // base class.
    m_reordering = true;
    QTreeWidget::mousePressEvent(event);
    if (itemAt(event->position().toPoint()))
        startMove();
}

void FileListView::mouseMoveEvent(QMouseEvent* event)
{
    // Any move over the list restores the default pointer, except while the hourglass shows.
    if (m_pointer.mousePointer() != MousePointer::Hourglass)
        m_pointer.setMousePointer(MousePointer::Default);
    if (!m_reordering) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    reorderStep(event->position().toPoint());
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Release ends reordering and takes back the drag pointer that startMove set.
    m_reordering = false;
    viewport()->setCursor(Qt::ArrowCursor);
    QTreeWidget::mouseReleaseEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    removeSelectedEntry();
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeSelectedEntry();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting the enter is what lets move and drop events follow; data without local file URLs
    // is refused.
    if (offersFileList(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (offersFileList(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto addPaths = [&] { addDroppedPaths(*this, paths, m_dialogs, m_dropYield); };
    // With a runner, the adding is handed to it; without one, it runs here before dropEvent
    // returns.
    if (m_dropRunner)
        m_dropRunner(addPaths);
    else
        addPaths();
}

bool FileListView::isBusy() const
{
    return m_pointer.mousePointer() == MousePointer::Hourglass;
}

void FileListView::startMove()
{
    if (m_dragCursor)
        viewport()->setCursor(*m_dragCursor);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // A persistent index follows its row as the model changes, so the dragged entry is still found
    // on later moves.
    m_dragged = selected.isEmpty() ? QPersistentModelIndex()
                                   : QPersistentModelIndex(indexFromItem(selected.first()));
}

void FileListView::reorderStep(const QPoint& position)
{
    QTreeWidgetItem* target = itemAt(position);
    QTreeWidgetItem* dragged = draggedItem();
    // A target with the same text as the dragged entry, the dragged entry itself included, is left
    // alone.
    if (!target || !dragged || target->text(0) == dragged->text(0))
        return;
    exchangeTexts(dragged, target);
    const int targetPosition = indexOfTopLevelItem(target) + 1;
    const int reveal = entryToReveal(m_cursorPosition().y(), targetPosition, entryCount());
    // reveal counts from 1, and topLevelItem from 0.
    if (reveal > 0)
        scrollToItem(topLevelItem(reveal - 1));
}

// Dragging entry 2 "b" over entry 3 "c" leaves 2 as "c" and 3 as "b". Entry 3 becomes current and
// is now the dragged entry, so the next move carries "b" on.
void FileListView::exchangeTexts(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    const QString draggedText = dragged->text(0);
    setEntryText(dragged, target->text(0));
    setEntryText(target, draggedText);
    setCurrentItem(target);
    m_dragged = QPersistentModelIndex(indexFromItem(target));
}

QTreeWidgetItem* FileListView::draggedItem() const
{
    return m_dragged.isValid() ? itemFromIndex(m_dragged) : nullptr;
}

} // namespace pantilo
