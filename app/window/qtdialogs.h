#pragma once

#include "engine/host/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace pantilo {

// The dialogs seam on real Qt dialogs, owned by the main window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr) : m_owner(owner) {}
    // The window the dialogs belong to, once it exists.
    void setOwner(QWidget* owner) { m_owner = owner; }

    void message(const QString& text, const QString& title, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& title) override;
    QString askForText(const QString& prompt, const QString& title,
                       const QString& proposed) override;
    QStringList openFileNames(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;
    bool openFolder(const QString& path) override;

private:
    // Gives a dialog the window's font: a dialog is a window of its own and would take the
    // desktop's, larger than the window's designed one.
    void dress(QWidget& dialog) const;

    QPointer<QWidget> m_owner;
};

// A folder as the folder browser returns it: no trailing separator, the root keeping its
// own ("/data/out/" gives "/data/out", "/" stays "/"); the empty text stays empty.
QString browsedFolderPath(const QString& folder);

} // namespace pantilo
