#pragma once

#include "engine/errors/runtimeerror.h"
#include "engine/host/dialogs.h"

#include <QSet>
#include <QString>

#include <functional>
#include <utility>

namespace pantilo {

// The support address named at the end of every error report.
inline const QString supportAddress()
{
    return QStringLiteral("support@pantilo.example.com");
}

// The report context of a handler of the main window:
// "in Pantilo2021/08/31.Form1.PushButton2_Click ".
QString mainWindowContext(const QString& procedure);
// "in OstrelTitle2021/08/31.AddFolder.GetSubDirectories2016 " style contexts.
QString moduleContext(const QString& project, const QString& module, const QString& procedure);

// Where a statement failed, as its report says it: "in Pantilo….PushButton2_Click at line 172".
QString errorReportPlace(const QString& context, int line);
// The text of the common error report.
QString errorReportText(const QString& description, const QString& context, int line);

// Shows the common error report of a statement at line of the routine of that context.
void showErrorReport(Dialogs& dialogs, const QString& context, const RuntimeError& error, int line);

// Runs the numbered statements of a routine that traps its errors: a statement that fails
// is reported with its number, and the routine resumes with the next statement.
class StepTrap {
public:
    // What becomes of a failure that is not passed over.
    using Report = std::function<void(const RuntimeError& error, int line)>;

    // Failures are shown as the common error report of the routine of that context.
    StepTrap(Dialogs& dialogs, QString context);
    explicit StepTrap(Report report);

    // Runs one statement; false when it failed (and was reported).
    template <typename Statement> bool step(int line, Statement&& statement)
    {
        try {
            statement();
            return true;
        } catch (const RuntimeError& error) {
            report(error, line);
        } catch (const std::bad_alloc&) {
            report(RuntimeError(OutOfMemory), line);
        }
        return false;
    }

    // Reports the failure (the common error report: OK only, exclamation icon, title
    // "Application Error", unless the trap was given another report). Inside a group, a failure at
    // a line with an error number already reported in that group passes silently, so that one cause
    // repeated for every piece of a picture shows one box instead of thousands.
    void report(const RuntimeError& error, int line);

    // Starts a new group (ending the current one): reports are shown once per line and
    // error number until the group ends.
    void startGroup();
    // Back to showing every report.
    void endGroup();

private:
    Report m_report;
    bool m_grouped = false;
    QSet<std::pair<int, int>> m_reportedInGroup; // line, error number
};

} // namespace pantilo
