#include "app/console/consoledialogs.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/pathroutines.h"

namespace pantilo {

void ConsoleDialogs::message(const QString& text, const QString&, MessageIcon)
{
    if (text == QLatin1String("Done."))
        return;
    // The run's ending: stopped, or refused before any picture (the options are checked
    // beforehand, but the output folder can vanish in between).
    m_report.endRun(text);
}

void ConsoleDialogs::showErrorReport(const QString& text, int errorNumber, int systemError)
{
    // The common error report: the description (its first line; a file it names on the
    // next is the one the report line names), then where it happened, then the support
    // address, which a line on a console has no room for.
    const qsizetype end = text.lastIndexOf(QStringLiteral("\r\n"));
    const QString description = text.left(end).section(QStringLiteral("\r\n"), 0, 0);
    const QString where = text.mid(end + 2).section(u'\r', 0, 0).trimmed();
    PictureInHand picture = m_pictureInHand ? m_pictureInHand() : PictureInHand{};
    if (errorNumber == InvalidPicture && !picture.path.isEmpty()) {
        picture.notRegularFile = pathExists(picture.path) && !isExistingFile(picture.path);
        picture.truncated = isTruncatedPicture(picture.path);
    }
    m_report.fail(plainDescription(description, errorNumber, systemError, picture), where);
}

} // namespace pantilo
