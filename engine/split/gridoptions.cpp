/*
 * Gathers what a run needs about its grid, either from the window's field texts or from counts
 * already parsed. A piece-size run keeps a ready PieceGrid. A rows-and-columns run keeps each
 * count and the last index as Checked values, built by Checked::of from the readers in gridfields.
 */
#include "engine/split/gridoptions.h"

#include <algorithm>
#include <limits>

namespace pantilo {

qint32 GridOptions::lastPieceIndex(const PieceGrid& grid, const QSize& pictureSize) const
{
    // For rows and columns, the index counted from the fields is returned as it is; value() may
    // raise.
    if (!byPieceSize)
        return lastCountedIndex.value();
    const qint64 count = grid.pieceCount(pictureSize);
    // The count is capped at the largest qint32 before one is subtracted. An empty grid gives -1.
    return qint32(std::min<qint64>(count, std::numeric_limits<qint32>::max()) - 1);
}

GridOptions GridOptions::ofFields(const GridFieldTexts& texts)
{
    GridOptions options;
    options.refusal = gridFieldFault(texts);
    options.byPieceSize = texts.byPieceSize;
    options.counts = gridOfFields(texts);
    // An unusable overlap falls back to 0; refusal already records it.
    options.overlap = overlapOfField(texts.overlap).value_or(0);
    if (texts.byPieceSize) {
        if (options.counts)
            options.tileGrid = options.counts->pieceGrid();
        return options;
    }
    options.rows = Checked<qint16>::of([&] { return gridCountOfField(texts.rows); });
    options.columns = Checked<qint16>::of([&] { return gridCountOfField(texts.columns); });
    options.lastCountedIndex =
        Checked<qint32>::of([&] { return lastPieceIndexOfFields(texts.rows, texts.columns); });
    return options;
}

GridOptions GridOptions::ofCounts(const GridCounts& counts)
{
    GridOptions options;
    options.byPieceSize = counts.isTiled();
    options.counts = counts;
    options.overlap = counts.overlap;
    if (counts.isTiled()) {
        options.tileGrid = counts.pieceGrid();
        return options;
    }
    options.rows = qint16(counts.rows);
    options.columns = qint16(counts.columns);
    // cutCells counts pieces, so the last index is one less; a cutCells of 0 gives -1.
    options.lastCountedIndex = qint32(counts.cutCells - 1);
    return options;
}

} // namespace pantilo
