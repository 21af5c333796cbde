#pragma once

#include "engine/poster/posterlayout.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace pantilo {

// True when the arguments (the program's name first) ask for posters: --poster PAPER.
bool asksForPoster(const QStringList& arguments);

// The posters the arguments ask for (--poster PAPER [--pages CxR | --poster-width LENGTH |
// --dpi D] [--glue LENGTH] [--print-margin LENGTH] [-o FOLDER] [-n] FILE...), or a one-line
// reason why they ask for none.
struct PosterCommand {
    PosterRequest request;
    QString outputFolder; // a full path to a folder that exists
    bool keepExisting = false;
    QStringList pictures; // as the user wrote them
    QString usageError;
    QString answer; // the text of --help, for standard output
};
PosterCommand parsePosterCommand(const QStringList& arguments);

// Writes one PDF per picture, a line on standard error for each ("[1/3] a.jpg: 2 × 2 sheets
// of A4 portrait, ...") and one for each failure ("pantilo: a.jpg: ..."). Exit status 0 when
// every poster was written, 1 when some failed, 130 or 143 when INT or TERM stopped the run
// (the poster in hand is then not written).
int runPosters(const PosterCommand& command);

} // namespace pantilo
