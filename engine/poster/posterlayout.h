#pragma once

#include "engine/poster/paper.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

namespace pantilo {

// How large the poster is to be printed.
struct PosterSize {
    enum class Kind {
        Sheets, // as large as fits on columns × rows sheets
        Width,  // widthMm wide, as high as the picture's shape makes it
        Dpi,    // each of the picture's pixels 1/dotsPerInch of an inch
    };
    Kind kind = Kind::Sheets;
    int columns = 2;
    int rows = 2;
    double widthMm = 0;
    double dotsPerInch = 0;
};

// What the user asks for: the paper, the poster's size, the glue strip each sheet shares with
// its right and lower neighbours, and the margin of each sheet that the printer cannot print.
struct PosterRequest {
    Paper paper;
    PosterSize size;
    double glueMm = 8;
    double marginMm = 5;
};

// One sheet of the poster: the part of the poster it shows, in millimetres from the poster's
// top left (its glue strips, which the neighbours cover, included), and the picture's pixels
// that cover that part (whole pixels, so a fraction of the outer ones may lie outside it).
struct PosterSheet {
    int column = 0;
    int row = 0;
    QRectF posterMm;
    QRect sourcePixels;
};

// Space each sheet keeps around its part of the picture for the cut marks, and below it for
// the sheet's label.
constexpr double MarkRoomMm = 4;
constexpr double LabelRoomMm = 9;
// Below this the print looks soft from close up.
constexpr double LowDotsPerInch = 150;
// More sheets than this is taken for a mistake in the size asked for.
constexpr int MostSheets = 1000;

// Where everything of a poster lies. Sheets follow each other by the picture area less the
// glue strip: sheet B1 shows the poster from (area width − glue) on, so its left edge, cut at
// its marks, is glued over the right strip of A1, which shows the same part of the picture.
// An A4 portrait sheet with 5 mm margins and an 8 mm strip has a 192 × 274 mm picture area,
// and the sheets follow each other by 184 mm across and 266 mm down.
struct PosterLayout {
    Paper paper;          // its turn fixed: Portrait or Landscape
    QSizeF pageMm;        // the sheet as it goes through the printer
    QRectF pictureAreaMm; // on each sheet, from its top left: where its part of the poster goes
    double glueMm = 0;
    int columns = 0;
    int rows = 0;
    QSize pictureSize;               // the picture as shown, in pixels
    double mmPerPixel = 0;           // the poster's scale
    QSizeF posterMm;                 // the finished poster (the picture at the poster's scale)
    std::vector<PosterSheet> sheets; // row by row from the top left

    double dotsPerInch() const { return 25.4 / mmPerPixel; }
    bool landscape() const { return paper.turn == SheetTurn::Landscape; }
    // How far apart the sheets' parts begin on the poster.
    QSizeF stepMm() const;
    // On the sheet: the part of the poster it shows, its marks at the corners.
    QRectF keptMm(const PosterSheet& sheet) const;
    // On the sheet: where its source pixels go (beyond the kept part by a fraction of a pixel).
    QRectF placedPixelsMm(const PosterSheet& sheet) const;
};

// Why the request cannot give a poster on any picture ("the glue strip is as wide as the
// sheet's picture area"); empty when it can.
QString posterRequestProblem(const PosterRequest& request);

// The layout of a picture of the given size (as shown). Raises invalid property value (380)
// with the reason in plain words for an empty picture, a request posterRequestProblem refuses
// or a poster of more than MostSheets sheets. With the paper's turn Either, the sheets go
// the way that needs fewer of them (for a poster of given sheets: the way that prints it
// larger), portrait when both are alike.
PosterLayout layOutPoster(const QSize& pictureSize, const PosterRequest& request);

// The label of a sheet: its column's letters and its row's number from 1 ("B2"; column 26
// is "AA").
QString sheetLabel(int column, int row);

// The finished poster in one line: "4 × 3 sheets of A4 portrait, 78.4 × 80.1 cm, 163 dpi".
QString posterSummary(const PosterLayout& layout);

// "Below 150 dpi: the print will look soft from close up." for a poster printed at fewer than
// LowDotsPerInch; empty otherwise.
QString lowResolutionWarning(const PosterLayout& layout);

} // namespace pantilo
