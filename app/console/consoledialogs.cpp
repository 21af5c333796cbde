#include "app/console/consoledialogs.h"

namespace pantilo {

void ConsoleDialogs::message(const QString& text, const QString& title, MessageIcon)
{
    if (title == QLatin1String("Application Error")) {
        // The common error report: the description (its first line; a file it names on the
        // next is the one the report line names), then where it happened, then the support
        // address, which a line on a console has no room for.
        const qsizetype end = text.lastIndexOf(QStringLiteral("\r\n"));
        const QString description = text.left(end).section(QStringLiteral("\r\n"), 0, 0);
        const QString where = text.mid(end + 2).section(u'\r', 0, 0).trimmed();
        m_report.fail(description, where);
        return;
    }
    if (text == QLatin1String("Done."))
        return;
    // The run's ending: stopped, or refused before any picture (the options are checked
    // beforehand, but the output folder can vanish in between).
    m_report.endRun(text);
}

} // namespace pantilo
