/*
 * Builds an error report's text from a description, a context naming project, module and
 * procedure, and a line number, and shows it as an exclamation message titled Application Error.
 * StepTrap keeps the dialogs and a context from construction and shows every failure it reports
 * that way.
 */
#include "errorreport.h"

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
    // Description and place are split by CR LF; the contact line follows two bare CRs.
    return description + QStringLiteral("\r\n") + context + QStringLiteral("at line ")
           + QString::number(line) + QStringLiteral("\r\r")
           + QStringLiteral("Please email screenshot of this message to ") + supportAddress();
}

void showErrorReport(Dialogs& dialogs, const RuntimeError& error, const QString& context,
                     int line)
{
    dialogs.message(errorReportText(error.description(), context, line),
                    QStringLiteral("Application Error"), MessageIcon::Exclamation);
}

StepTrap::StepTrap(Dialogs& dialogs, QString context)
    : m_dialogs(dialogs), m_context(std::move(context))
{
}

void StepTrap::report(const RuntimeError& error, int line)
{
    showErrorReport(m_dialogs, error, m_context, line);
}

} // namespace pantilo
