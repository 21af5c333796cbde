/*
 * Each dialog call appends a Shown record of its kind and then answers from that kind's queue,
 * taking the front answer. An empty queue answers No, an empty string or an empty list. Only
 * message calls onShown, passing the record it just appended, so a test can act in the middle of a
 * run. messages and errorReports read the record list afterwards and keep the order in which the
 * calls were made.
 */
#include "tests/support/fakedialogs.h"

using pantilo::MessageIcon;

void FakeDialogs::message(const QString& text, const QString& title, MessageIcon icon)
{
    // Only message records keep the icon it was given; every other kind records MessageIcon::None.
    shown.append({QStringLiteral("message"), text, title, icon, {}});
    if (onShown)
        onShown(shown.last());
}

bool FakeDialogs::askYesNo(const QString& text, const QString& title)
{
    shown.append({QStringLiteral("question"), text, title, MessageIcon::None, {}});
    // Answers are used up one per question, in queue order.
    return !yesNoAnswers.isEmpty() && yesNoAnswers.dequeue();
}

QString FakeDialogs::askForText(const QString& prompt, const QString& title,
                                const QString& proposed)
{
    shown.append({QStringLiteral("input"), prompt, title, MessageIcon::None, proposed});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QStringList FakeDialogs::openFileNames(const QString& title, const QString& filter)
{
    // The title goes into text and the filter into extra, so the title field is empty for "files",
    // "folder" and "open" records.
    shown.append({QStringLiteral("files"), title, {}, MessageIcon::None, filter});
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

QString FakeDialogs::browseForFolder(const QString& prompt, const QString& startFolder)
{
    shown.append({QStringLiteral("folder"), prompt, {}, MessageIcon::None, startFolder});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

bool FakeDialogs::openFolder(const QString& path)
{
    shown.append({QStringLiteral("open"), path, {}, MessageIcon::None, {}});
    // Nothing is opened; the answer is whatever the test set in fileManagerStarts.
    return fileManagerStarts;
}

QStringList FakeDialogs::messages() const
{
    QStringList texts;
    for (const Shown& s : shown)
        if (s.kind == QLatin1String("message"))
            texts << s.text;
    return texts;
}

QStringList FakeDialogs::errorReports() const
{
    QStringList texts;
    for (const Shown& s : shown)
        if (s.kind == QLatin1String("message") && s.title == QLatin1String("Application Error"))
            texts << s.text;
    return texts;
}
