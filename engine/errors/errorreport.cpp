#include "engine/errors/errorreport.h"

namespace pantilo {

QString formContext(const QString& procedure)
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
    m_dialogs.message(errorReportText(error.description(), m_context, line),
                      QStringLiteral("Application Error"), MessageIcon::Exclamation);
}

} // namespace pantilo
