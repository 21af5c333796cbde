#include "app/console/consoledialogs.h"

namespace pantilo {

void ConsoleDialogs::message(const QString& text, const QString&, MessageIcon)
{
    m_report.fail(text);
}

void ConsoleDialogs::showErrorReport(const QString& text, int errorNumber, int systemError)
{
    // The common error report of the folder walk: the description (its first line), then
    // where it happened, then the support address, which a line on a console has no room for.
    const qsizetype end = text.lastIndexOf(QStringLiteral("\r\n"));
    const QString description = text.left(end).section(QStringLiteral("\r\n"), 0, 0);
    const QString where = text.mid(end + 2).section(u'\r', 0, 0).trimmed();
    m_report.fail(plainDescription(description, errorNumber, systemError, PictureInHand{}), where);
}

} // namespace pantilo
