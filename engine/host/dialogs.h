#pragma once

#include <QString>
#include <QStringList>

namespace pantilo {

enum class MessageIcon { None, Exclamation };

// Every modal interaction of the program goes through this seam: the window installs
// the Qt implementation, tests a scripted fake that records and answers in turn.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box with an OK button only.
    virtual void message(const QString& text, const QString& title, MessageIcon icon) = 0;
    // A question with the buttons Yes and No and no icon; true means Yes.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // An input box; the empty text when cancelled.
    virtual QString askForText(const QString& prompt, const QString& title,
                               const QString& proposed) = 0;
    // The multiple-selection file-open dialog: the chosen files' full paths, none when cancelled.
    virtual QStringList openFileNames(const QString& title, const QString& filter) = 0;
    // The folder browser, opening at startFolder (empty preselects nothing): the chosen
    // folder without a trailing separator (the root keeps it), or the empty text.
    virtual QString browseForFolder(const QString& prompt, const QString& startFolder) = 0;
    // Shows a folder in the desktop's file manager; false when none could be started.
    virtual bool openFolder(const QString& path) = 0;
    // The common error report of a failed statement, with the error's number and the errno
    // value behind it (0 when none) for a host that words errors its own way: by default a
    // message box titled "Application Error" with the exclamation icon.
    virtual void showErrorReport(const QString& text, int /*errorNumber*/, int /*systemError*/)
    {
        message(text, QStringLiteral("Application Error"), MessageIcon::Exclamation);
    }

    // The title of every plain message and question. Start-up derives it from the
    // product name; until then it is the short name.
    const QString& applicationTitle() const { return m_applicationTitle; }
    void setApplicationTitle(const QString& title) { m_applicationTitle = title; }

private:
    QString m_applicationTitle = QStringLiteral("Pantilo");
};

} // namespace pantilo
