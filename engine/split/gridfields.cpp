/*
 * Turns the texts of the grid fields into the counts a split run uses, and names the first field a
 * run would refuse. gridOfFields reads either a piece size or rows and columns, then lays the
 * overlap on whichever grid resulted. gridFieldFault checks the same texts in the run's order
 * without building a grid. The count and last-index readers are also called by
 * GridOptions::ofFields, so what is shown and what is cut come from one reading of a fractional or
 * oversized entry.
 */
#include "engine/split/gridfields.h"

#include "engine/errors/conversions.h"
#include "engine/errors/runtimeerror.h"

#include <algorithm>

namespace pantilo {

namespace {

// A count for display. It is none when the text is not a positive number, when the rounding
// raises, or when the count is below 1, as a small positive fraction can give.
std::optional<int> countOfField(const QString& text)
{
    if (!isPositiveNumber(text))
        return std::nullopt;
    try {
        const qint16 count = gridCountOfField(text);
        return count >= 1 ? std::optional<int>(count) : std::nullopt;
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

// Goes no further than the grid has pieces; a product beyond 32 bits writes them all.
int cutCellCount(const QString& rowsText, const QString& columnsText, int gridCells)
{
    try {
        // Worked: "1.5" × "1.5" gives a last index of 2.25 − 1 = 1.25, rounded to 1, so 2 of the 2
        // × 2 = 4 cells are cut. The clamp keeps the result between 0 and the grid's cell count.
        return std::clamp(lastPieceIndexOfFields(rowsText, columnsText) + 1, 0, gridCells);
    } catch (const RuntimeError&) {
        return gridCells;
    }
}

// Accepts only a whole decimal number (toInt refuses "1.5") of at least least. Blanks around it
// are trimmed first.
std::optional<int> wholeNumberOfField(const QString& text, int least)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < least)
        return std::nullopt;
    return value;
}

} // namespace

qint16 gridCountOfField(const QString& text)
{
    // What the rounding raises reaches the caller; countOfField turns it into none.
    return roundToInt16(leadingNumberValue(text));
}

qint32 lastPieceIndexOfFields(const QString& rowsText, const QString& columnsText)
{
    // Multiplies the unrounded numbers, so fractions can leave the run short of rows × columns.
    // Subtracting one makes it the last piece's index, which the 32-bit rounding may refuse.
    return roundToInt32(leadingNumberValue(columnsText) * leadingNumberValue(rowsText) - 1);
}

std::optional<int> pieceSideOfField(const QString& text)
{
    return wholeNumberOfField(text, 1);
}

std::optional<int> overlapOfField(const QString& text)
{
    // A field holding only blanks also means no overlap.
    return text.trimmed().isEmpty() ? 0 : wholeNumberOfField(text, 0);
}

GridCounts GridCounts::ofTileSize(const QSize& tileSize, int overlap)
{
    // Rows, columns and cutCells stay 0: a tiled grid's counts depend on the picture and come from
    // piecesCut.
    GridCounts grid;
    grid.tile = tileSize;
    grid.overlap = overlap;
    return grid;
}

PieceGrid GridCounts::pieceGrid() const
{
    // For a tiled grid only the tile is given, since its rows and columns depend on the picture.
    // Either way the overlap is applied last.
    const PieceGrid grid = isTiled() ? PieceGrid::ofTileSize(tile) : PieceGrid(rows, columns);
    return grid.withOverlap(overlap);
}

qint64 GridCounts::piecesCut(const QSize& pictureSize) const
{
    // Rows and columns use cutCells, which fractional fields can make smaller than the grid. A
    // tiled grid counts its pieces over the picture.
    return isTiled() ? pieceGrid().pieceCount(pictureSize) : cutCells;
}

std::optional<GridCounts> gridOfFields(const QString& rowsText, const QString& columnsText)
{
    const std::optional<int> rows = countOfField(rowsText);
    const std::optional<int> columns = countOfField(columnsText);
    if (!rows || !columns)
        return std::nullopt;
    // Each count is from 1 to 32767, so their product fits an int and serves as the clamp's upper
    // bound.
    return GridCounts{*rows, *columns, cutCellCount(rowsText, columnsText, *rows * *columns)};
}

std::optional<GridCounts> gridOfFields(const GridFieldTexts& texts)
{
    // The overlap is checked first, so a bad overlap refuses the grid whichever way the grid is
    // given.
    const std::optional<int> overlap = overlapOfField(texts.overlap);
    if (!overlap)
        return std::nullopt;
    std::optional<GridCounts> grid;
    if (texts.byPieceSize) {
        const std::optional<int> width = pieceSideOfField(texts.pieceWidth);
        const std::optional<int> height = pieceSideOfField(texts.pieceHeight);
        if (width && height)
            grid = GridCounts::ofTileSize(QSize(*width, *height), 0);
    } else {
        grid = gridOfFields(texts.rows, texts.columns);
    }
    if (grid)
        grid->overlap = *overlap;
    return grid;
}

GridFieldFault gridFieldFault(const GridFieldTexts& texts)
{
    // A text that is no number is refused like zero, since the grid cannot be cut by it.
    if (texts.byPieceSize) {
        // The checks stop at the first refusal, so with both sides bad only PieceWidth is
        // reported.
        if (!pieceSideOfField(texts.pieceWidth))
            return GridFieldFault::PieceWidth;
        if (!pieceSideOfField(texts.pieceHeight))
            return GridFieldFault::PieceHeight;
    } else {
        // Only positivity is checked here. A count that rounds outside 1 to 32767 is not reported
        // as a fault; only gridOfFields turns it down.
        if (!isPositiveNumber(texts.columns))
            return GridFieldFault::Columns;
        if (!isPositiveNumber(texts.rows))
            return GridFieldFault::Rows;
    }
    // The overlap is reported only once the grid fields pass.
    return overlapOfField(texts.overlap) ? GridFieldFault::None : GridFieldFault::Overlap;
}

} // namespace pantilo
