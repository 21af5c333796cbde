/*
 * Implements the Dialogs interface with Qt's own dialogs, shown over an owner widget that may be
 * absent.
 */
#pragma once

#include "dialogs.h"

#include <QPointer>
#include <QWidget>

namespace pantilo {

// The dialogs seam on real Qt dialogs, owned by the main window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr) : m_owner(owner) {}

    void message(const QString& text, const QString& caption, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& caption) override;
    QString inputBox(const QString& prompt, const QString& caption,
                     const QString& proposed) override;
    QStringList openFileNames(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;
    void openFolder(const QString& path) override;

private:
    // QPointer turns null when the owner is destroyed, so the dialogs never hold a dangling
    // parent.
    QPointer<QWidget> m_owner;
};

} // namespace pantilo
