#pragma once

#include "engine/image/piecegrid.h"

#include <QSize>
#include <QString>

#include <optional>

namespace pantilo {

// The grid of the rows and columns fields, as the split run reads them.
//
// Each count is the field's leading number rounded half to even into 16 bits (raising
// overflow, 6, beyond); the run then goes through pieces 0 to the product of the unrounded
// numbers less one, rounded into 32 bits. "1.5" × "1.5" is therefore a 2 × 2 grid of which
// pieces 1 and 2 are written.
qint16 gridCountOfField(const QString& text);
qint32 lastPieceIndexOfFields(const QString& rowsText, const QString& columnsText);

// The texts of the fields that give the grid: rows and columns, or a piece size (the
// width and height of each piece in pixels, the last column and row holding what is left),
// and the overlap of either.
struct GridFieldTexts {
    QString rows;
    QString columns;
    bool byPieceSize = false;
    QString pieceWidth;
    QString pieceHeight;
    QString overlap;
};

// A piece side: a whole number of pixels from 1, blanks around it allowed.
std::optional<int> pieceSideOfField(const QString& text);
// An overlap: a whole number of pixels from 0, blanks around it allowed; empty is 0.
std::optional<int> overlapOfField(const QString& text);

// The grid a run cuts for the fields' texts, when it cuts one.
struct GridCounts {
    GridCounts() = default;
    GridCounts(int rowCount, int columnCount, int cutCellCount)
        : rows(rowCount), columns(columnCount), cutCells(cutCellCount)
    {
    }
    // A grid of pieces of that size.
    static GridCounts ofTileSize(const QSize& tileSize, int overlap);

    int rows = 0;
    int columns = 0;
    // The pieces the run writes, numbered from 1: fewer than rows × columns when the texts
    // hold fractions (see above).
    int cutCells = 0;
    QSize tile; // valid when the grid is given by a piece size; rows and columns then unused
    int overlap = 0;

    bool isTiled() const { return tile.isValid(); }
    PieceGrid pieceGrid() const;
    // How many pieces the run writes of a picture of that size.
    qint64 piecesCut(const QSize& pictureSize) const;
};
// None when the run would refuse either text (not a number above zero, or no count of 1 to
// 32767).
std::optional<GridCounts> gridOfFields(const QString& rowsText, const QString& columnsText);
// None when the run would refuse a text, or a count is outside 1 to 32767.
std::optional<GridCounts> gridOfFields(const GridFieldTexts& texts);

// The first field the run refuses before it starts, in the order it checks them.
enum class GridFieldFault { None, Columns, Rows, PieceWidth, PieceHeight, Overlap };
GridFieldFault gridFieldFault(const GridFieldTexts& texts);

} // namespace pantilo
