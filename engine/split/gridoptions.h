#pragma once

#include "engine/errors/checked.h"
#include "engine/image/piecegrid.h"
#include "engine/split/gridfields.h"

#include <QSize>

#include <optional>

namespace pantilo {

// The grid a run cuts, as its options give it: the window's fields, parsed as the run
// reads them, or the command line's counts.
struct GridOptions {
    // The first option the run refuses before it starts; None when it starts.
    GridFieldFault refusal = GridFieldFault::None;
    bool byPieceSize = false;
    // Rows × columns: each count is set on the cutter at a step of its own, and one that
    // fails leaves the count before.
    Checked<qint16> rows = qint16(1);
    Checked<qint16> columns = qint16(1);
    // Rows × columns: the index of the last piece the run writes (see lastPieceIndexOfFields).
    Checked<qint32> lastCountedIndex = qint32(0);
    // A piece size: its grid, overlap included; none when the size is unusable.
    std::optional<PieceGrid> tileGrid;
    int overlap = 0;
    // The grid in whole counts, for what shows or counts it; none when the run refuses it.
    std::optional<GridCounts> counts;

    // The index of the last piece of a picture of that size cut by grid (the cutter's):
    // for rows and columns the counted one (it may raise overflow); for a piece size the
    // grid's last piece.
    qint32 lastPieceIndex(const PieceGrid& grid, const QSize& pictureSize) const;

    static GridOptions ofFields(const GridFieldTexts& texts);
    static GridOptions ofCounts(const GridCounts& counts);
};

} // namespace pantilo
