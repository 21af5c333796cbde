#pragma once

#include "app/console/consolereport.h"
#include "engine/host/dialogs.h"

#include <QStringList>

#include <variant>

namespace pantilo {

// The extensions of every format Pantilo reads (see the input formats' table).
QStringList readableExtensions();

// The pictures named by the command line's FILE and FOLDER arguments, in order.
struct InputFiles {
    QStringList paths; // full paths, as the window's list holds them
    QStringList names; // as the user wrote them, for the report
};

// A file argument is taken as it is (a missing one is reported by the run like a vanished
// list entry); a folder is walked as the folder import walks it, breadth first with its
// skips, for the files whose names match one of the extensions ("*" for every file).
// Failures of the walk go to the report under the folder's argument.
InputFiles collectInputFiles(const QStringList& arguments, const QStringList& extensions,
                             Dialogs& dialogs, ConsoleReport& report);

// The names listed in the file at source ("-": standard input), one a line or, with
// nulSeparated, each ended by a NUL byte; empty names are skipped, and the bytes of each are
// kept as they are. The reason when the list cannot be read.
std::variant<QStringList, QString> listedFiles(const QString& source, bool nulSeparated);

} // namespace pantilo
