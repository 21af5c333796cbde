#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The built program, run as a child process the way a user runs it from a shell.

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

// Starts the program on a machine without a display: no DISPLAY, no Qt platform chosen.
// TEMP points where the test says, so that the tool folder of the run can be checked for
// leftovers. A launcher, when given, starts the program: its first item is run with the
// rest, the program and the arguments.
void startPantilo(QProcess& process, const QStringList& arguments, const QString& workFolder,
                  const QString& temp, const QStringList& launcher = {});

// Runs the program to its end (two minutes at most); exitCode stays -1 when it did not end
// normally.
Outcome runPantilo(const QStringList& arguments, const QString& workFolder, const QString& temp,
                   const QStringList& launcher = {});

// The files of a folder, hidden ones included, sorted by name.
QStringList fileNames(const QString& folder);
