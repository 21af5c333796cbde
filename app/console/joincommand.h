#pragma once

#include "engine/join/joinpieces.h"

#include <QString>
#include <QStringList>

namespace pantilo {

// True when the arguments (the program's name first) ask for the join: --join MANIFEST.
bool asksForJoin(const QStringList& arguments);

// The join the arguments ask for (--join MANIFEST -o OUT [-q Q]), or a one-line reason why
// they ask for none.
struct JoinCommand {
    JoinRequest request;
    QString usageError;
};
JoinCommand parseJoinCommand(const QStringList& arguments);

// Puts the pieces together again, with the source's tags copied by ExifTool. Exit status 0
// when joined, 1 when the pieces or the result could not be (the reason on standard error,
// nothing written) or when the result is written without the source's tags (the reason on
// standard error), 130 or 143 when stopped by INT or TERM.
int runJoin(JoinRequest request);

} // namespace pantilo
