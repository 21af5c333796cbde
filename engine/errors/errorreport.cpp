#include "engine/errors/errorreport.h"

namespace pantilo {

namespace {

// True when the key was not in the set yet.
bool addIfNew(QSet<std::pair<int, int>>& set, std::pair<int, int> key)
{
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

QString errorReportText(const QString& description, const QString& context, int line)
{
    return description + QStringLiteral("\r\n") + context + QStringLiteral("at line ")
           + QString::number(line) + QStringLiteral("\r\r")
           + QStringLiteral("Please email screenshot of this message to ") + supportAddress();
}

StepTrap::StepTrap(Dialogs& dialogs, QString context)
    : m_dialogs(dialogs), m_context(std::move(context))
{
}

void StepTrap::report(const RuntimeError& error, int line)
{
    if (m_grouped && !addIfNew(m_reportedInGroup, {line, error.number()}))
        return;
    m_dialogs.showErrorReport(errorReportText(error.description(), m_context, line), error.number(),
                              error.systemError());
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
