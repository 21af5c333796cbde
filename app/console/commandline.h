#pragma once

#include "app/console/commandlineoptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pantilo {

// Exit statuses of the command-line mode.
enum CommandLineStatus : int { AllSplit = 0, SomeFailed = 1, UsageError = 2 };

// True when the arguments (the program's name first) hold --OPTION or --OPTION=VALUE before
// any "--": the option that picks a mode of its own ("join", "poster").
bool asksForMode(const QStringList& arguments, const QString& option);

// Whether the arguments (the program's name first) ask for the command-line mode: --split,
// --help, --version or any other option of Pantilo's own. File names and the window's Qt
// options (-platform, -style, ...) leave the window to start.
bool wantsCommandLineMode(const QStringList& arguments);

// The request of the arguments (the program's name first), or a one-line reason why they
// ask for none, or the answer to --help and --version.
struct ParsedCommandLine {
    std::optional<SplitRequest> request;
    QString usageError;
    QString answer; // the text of --help or --version, for standard output
};
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The arguments of main() as they are: a file name that is not UTF-8 keeps its bytes (see
// nativePath), which QCoreApplication::arguments() would replace.
QStringList argumentsFromNative(int argc, char* argv[]);

// The command-line mode: needs a QCoreApplication, no display, and no stored options of
// the window. Returns the exit status.
int runCommandLine(const QStringList& arguments);

// The files "pantilo FILE..." opens in the window (the arguments Qt left, the program's
// name first): those that exist, as full paths.
QStringList filesToOpen(const QStringList& arguments);

} // namespace pantilo
