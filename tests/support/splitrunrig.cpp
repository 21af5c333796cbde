/*
 * Wires the split run to the fake host and dialogs, and pulls results out of what the fakes
 * recorded. The report helpers parse the text of each error report shown through the fake dialogs.
 */
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>

SplitRunRig::SplitRunRig(pantilo::PieceTagger* tagger)
    : run(host, cutter, tagger ? *tagger : recorder)
{
    host.dialogs = &dialogs;
    qputenv("TEMP", QFile::encodeName(temp.path()));
    host.outputFolder = box.path(QStringLiteral("out"));
    QDir().mkpath(host.outputFolder);
    dialogs.onShown = [this](const FakeDialogs::Shown& shown) {
        if (shown.title == QLatin1String("Application Error"))
            reportBarTexts << host.bar.text();
    };
}

QStringList SplitRunRig::reportSteps() const
{
    QStringList steps;
    for (const QString& text : dialogs.errorReports()) {
        // indexOf gives -1 when the marker is missing, so at becomes 7 and the step is read from
        // position 7 onward; otherwise the step is the text between the marker and the next
        // carriage return.
        const qsizetype at = text.indexOf(QLatin1String("at line ")) + 8;
        steps << text.mid(at, text.indexOf(u'\r', at) - at);
    }
    return steps;
}

QStringList SplitRunRig::reportDescriptions() const
{
    QStringList descriptions;
    for (const QString& text : dialogs.errorReports())
        descriptions << text.section(QStringLiteral("\r\n"), 0, 0);
    return descriptions;
}

QStringList SplitRunRig::outputNames() const
{
    return QDir(host.outputFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString SplitRunRig::lastMessage() const
{
    const QStringList messages = dialogs.messages();
    return messages.isEmpty() ? QString() : messages.last();
}
