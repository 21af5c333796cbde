#include "engine/tool/tagfailures.h"

#include "engine/errors/runtimeerror.h"
#include "engine/tool/processwait.h"

#include <QStringList>

namespace pantilo {

namespace {

// "Error: Not a valid JPG - /out/a_0001.jpg" and the like, in the order printed.
QStringList errorLines(const QByteArray& output)
{
    QStringList lines;
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QLatin1String("Error")))
            lines << text;
    }
    return lines;
}

// The first line a tool that could not run printed ("Can't locate ... in @INC").
QString firstLine(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString exitReason(const CopyReport& report)
{
    for (const int number : {FileNotFound, PermissionDenied, InvalidCall}) {
        if (report.result == startErrorResult(number))
            return QStringLiteral("the tool cannot be started: ") + standardDescription(number);
    }
    const QString said = firstLine(report.output);
    return said.isEmpty() ? QStringLiteral("the tool ended with status %1").arg(report.result)
                          : said;
}

// Perl's last words when a process hits its memory limit (defaultToolMemoryLimit).
bool ranOutOfMemory(const QByteArray& output)
{
    return output.contains("Out of memory!");
}

} // namespace

QString tookTooLongReason()
{
    return QStringLiteral("the tool took too long");
}

QString copyFailureReason(const CopyReport& report, const QString& piece, bool written,
                          bool tagsExpected)
{
    if (report.result == TimedOutResult) // the tool writes a piece whole, by a rename
        return written ? QString() : tookTooLongReason();
    if (ranOutOfMemory(report.output))
        return QStringLiteral("the tool ran out of memory");
    const QStringList errors = errorLines(report.output);
    const QString aboutPiece = QStringLiteral(" - ") + piece;
    for (const QString& line : errors) {
        if (line.endsWith(aboutPiece))
            return line;
    }
    if (written)
        return {};
    if (report.result != 0)
        return errors.isEmpty() ? exitReason(report) : errors.first();
    if (!errors.isEmpty())
        return errors.first();
    return tagsExpected ? QStringLiteral("the tool left the piece unchanged") : QString();
}

} // namespace pantilo
