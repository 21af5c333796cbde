#pragma once

#include "engine/poster/posterlayout.h"

#include <QString>

namespace pantilo {

// The poster's options as the user typed them; an empty text for an option not given.
struct PosterOptionTexts {
    QString paper;       // --poster: "A4", "a3,landscape"
    QString pages;       // --pages: "3x2"
    QString posterWidth; // --poster-width: "1.2m"
    QString dpi;         // --dpi: "150"
    QString glue;        // --glue: "8mm"
    QString printMargin; // --print-margin: "5mm"
};

// The request the options give, or why they give none.
struct PosterOptions {
    PosterRequest request;
    QString problem; // in plain words, naming the option ("--glue: '8' has no unit: …"); empty when
                     // fine
};

// Reads the options: at most one of --pages, --poster-width and --dpi (2 × 2 sheets when none
// is given), the glue strip 8 mm and the print margin 5 mm unless given, and refuses what
// posterRequestProblem refuses.
PosterOptions readPosterOptions(const PosterOptionTexts& texts);

} // namespace pantilo
