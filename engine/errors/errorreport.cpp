/*
 * Formats the common error report and routes failures through StepTrap. The text joins the
 * description, the place (context then "at line N") and a request to contact support. It goes to
 * the dialogs' error report with the error's number and system error. StepTrap passes each failure
 * to a Report callback, by default one showing that report; between startGroup and endGroup a line
 * and error-number pair reaches it only once.
 */
#include "engine/errors/errorreport.h"

namespace pantilo {

namespace {

// True when the key was not in the set yet.
bool addIfNew(QSet<std::pair<int, int>>& set, std::pair<int, int> key)
{
    // QSet::insert gives no flag, so a grown size marks a new key.
    const qsizetype before = set.size();
    set.insert(key);
    return set.size() != before;
}

} // namespace

QString mainWindowContext(const QString& procedure)
{
    return moduleContext(QStringLiteral("Pantilo2021/08/31"), QStringLiteral("Form1"), procedure);
}

QString moduleContext(const QString& project, const QString& module, const QString& procedure)
{
    return QStringLiteral("in %1.%2.%3 ").arg(project, module, procedure);
}

QString errorReportPlace(const QString& context, int line)
{
    return context + QStringLiteral("at line ") + QString::number(line);
}

QString errorReportText(const QString& description, const QString& context, int line)
{
    return description + QStringLiteral("\r\n") + errorReportPlace(context, line)
           + QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ")
           + supportAddress();
}

void showErrorReport(Dialogs& dialogs, const QString& context, const RuntimeError& error, int line)
{
    dialogs.showErrorReport(errorReportText(error.reportDescription(), context, line),
                            error.number(), error.systemError());
}

StepTrap::StepTrap(Dialogs& dialogs, QString context)
    : m_report([&dialogs, context = std::move(context)](const RuntimeError& error, int line) {
          showErrorReport(dialogs, context, error, line);
      })
{
}

StepTrap::StepTrap(Report report) : m_report(std::move(report)) {}

void StepTrap::report(const RuntimeError& error, int line)
{
    if (m_grouped && !addIfNew(m_reportedInGroup, {line, error.number()}))
        return;
    m_report(error, line);
}

void StepTrap::startGroup()
{
    m_grouped = true;
    m_reportedInGroup.clear();
}

void StepTrap::endGroup()
{
    m_grouped = false;
    m_reportedInGroup.clear();
}

} // namespace pantilo
