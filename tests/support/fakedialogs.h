#pragma once

#include "engine/host/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

// Records every modal interaction and answers from scripted queues, so that no test ever
// waits on a person. An empty queue answers "cancel" (No, empty text, no files).
class FakeDialogs : public pantilo::Dialogs {
public:
    struct Shown {
        QString kind; // "message", "question", "input", "files", "folder", "open"
        QString text;
        QString title;
        pantilo::MessageIcon icon = pantilo::MessageIcon::None;
        QString extra; // proposed text, filter or start folder
    };

    void message(const QString& text, const QString& title, pantilo::MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& title) override;
    QString askForText(const QString& prompt, const QString& title,
                       const QString& proposed) override;
    QStringList openFileNames(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;
    bool openFolder(const QString& path) override;

    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    // Texts of the error reports ("Application Error") shown, in order.
    QStringList errorReports() const;
    // Called whenever a message box is shown, e.g. to act in the middle of a run.
    std::function<void(const Shown&)> onShown;

    QList<Shown> shown;
    QQueue<bool> yesNoAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    bool fileManagerStarts = true; // what openFolder answers
};
