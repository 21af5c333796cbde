#pragma once

#include "engine/image/piecegrid.h"

#include <QSize>
#include <QString>

#include <optional>

namespace pantilo {

// The names of the edges, as options and settings write them: "drop", "spread", "keep",
// "pad", "centre" (also "center"); any case. None for another name.
std::optional<GridEdge> gridEdgeNamed(const QString& name);
QString gridEdgeName(GridEdge edge);

// What a grid does to a picture beyond cutting it, told in one line each: the pixels it
// leaves out, the background it adds, an overlap out of proportion. Each line is empty when
// there is nothing to tell; sizes are "W × H px", counts of the grid "rows × columns".

// Pixels of the picture that no piece holds: whole columns and rows of pixels, and where.
struct LeftOutPixels {
    int columns = 0; // columns of pixels, all told
    int rows = 0;
    int left = 0; // of those, before the first piece, between pieces and after the last
    int betweenColumns = 0;
    int right = 0;
    int top = 0;
    int betweenRows = 0;
    int bottom = 0;
};
// None when the grid has no piece in the picture.
LeftOutPixels leftOutPixels(const PieceGrid& grid, const QSize& pictureSize);

// "The grid leaves out 1 column and 2 rows of pixels of the 1000 × 502 px picture (1 px at
// the right; 2 px at the bottom)." When the grid has no piece: "No whole piece of 400 ×
// 400 px fits in the 300 × 200 px picture." or "3 × 5 pieces do not fit in the 3 × 2 px
// picture."
QString leftOutNote(const PieceGrid& grid, const QSize& pictureSize);

// How far padded pieces reach past the picture's right and bottom edges (less its margin).
QSize paddedPixels(const PieceGrid& grid, const QSize& pictureSize);
// "The pieces reach 200 px past the right edge and 300 px past the bottom edge; the
// background fills them."
QString paddingNote(const PieceGrid& grid, const QSize& pictureSize);

// The largest piece of the grid (cells grown by the overlap); empty without pieces.
QSize largestPiece(const PieceGrid& grid, const QSize& pictureSize);

enum class OverlapExcess {
    None,
    OverTwiceTheCell, // a piece more than twice as wide or high as a cell
    WholePicture,     // a piece of a grid of several columns (rows) as wide (high) as the picture
};
OverlapExcess overlapExcess(const PieceGrid& grid, const QSize& pictureSize);
// "The overlap of 150 px makes pieces of up to 350 × 100 px, more than twice the 100 × 100
// px cell." or "The overlap of 600 px makes pieces of up to 1000 × 500 px, as large as the
// 1000 × 500 px picture." ("as wide as", "as high as" when one side only). A warning: the
// pieces are cut all the same.
QString overlapWarning(const PieceGrid& grid, const QSize& pictureSize);

} // namespace pantilo
