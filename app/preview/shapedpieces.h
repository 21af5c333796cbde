#pragma once

#include "engine/host/splitoptions.h"
#include "engine/poster/posterlayout.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <optional>

namespace pantilo {

// What the preview draws beyond the window's grid fields: the options' edges, margin,
// spacing, blank pieces and slides, or the sheets of a poster made instead of pieces.
struct PreviewExtras {
    SplitOptions options;
    std::optional<PosterRequest> poster;
    QString posterProblem; // why the poster asked for cannot be made
};

// Pieces placed elsewhere than the plain grid's cells, in the picture's pixels (padded ones
// may reach past it), with the label of each and the line that tells the result.
struct ShapedPieces {
    QList<QRect> pieces;
    QStringList labels; // empty: the pieces' numbers
    QString text;
};

// The pieces the options give a picture of that size, when they shape them beyond the plain
// grid ("3 slides of 1080 × 1350 px, scaled to 42 %"); none when they do not. A grid of more
// pieces than the preview draws keeps its plain lines and gets the line alone.
std::optional<ShapedPieces> shapedPieces(const SplitOptions& options, const QSize& pictureSize);

// The sheets of the poster in the picture's pixels (their glue strips overlapping), labelled
// "A1", "B1", ..., and its summary ("4 × 3 sheets of A4 portrait, 78.4 × 80.1 cm, 163 dpi");
// the reason alone when the poster cannot be laid out.
ShapedPieces posterSheets(const PosterRequest& request, const QSize& pictureSize);

} // namespace pantilo
