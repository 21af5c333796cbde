/*
 * Runs the built program as a child process for the console tests and collects its exit code and
 * output. startPantilo only prepares the environment and starts the process; runPantilo waits for
 * it and reads both output streams once it has ended.
 */
#include "tests/app/console/pantiloprocess.h"

#include <QDir>
#include <QProcessEnvironment>

void startPantilo(QProcess& process, const QStringList& arguments, const QString& workFolder,
                  const QString& temp, const QStringList& launcher)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing these makes the child behave as on a machine without a display, whatever the
    // machine running the tests has.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("TEMP"), temp);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workFolder);
    if (launcher.isEmpty())
        process.start(QStringLiteral(PANTILO_PROGRAM), arguments);
    else
        process.start(launcher.first(),
                      launcher.mid(1) + QStringList{QStringLiteral(PANTILO_PROGRAM)} + arguments);
}

Outcome runPantilo(const QStringList& arguments, const QString& workFolder, const QString& temp,
                   const QStringList& launcher)
{
    QProcess process;
    startPantilo(process, arguments, workFolder, temp, launcher);
    Outcome outcome;
    // A timeout or a crash returns the default Outcome, with exitCode -1 and empty texts, so a
    // check on the exit code fails instead of reading partial output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
