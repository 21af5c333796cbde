#pragma once

#include "engine/image/piecegrid.h"

#include <QSize>

// The grid of a test table's row: rows × columns when counts is valid (given as columns ×
// rows), tiles of that size otherwise; then the overlap.
inline pantilo::PieceGrid gridOf(const QSize& counts, const QSize& tile, int overlap)
{
    const pantilo::PieceGrid grid = counts.isValid()
                                        ? pantilo::PieceGrid(counts.height(), counts.width())
                                        : pantilo::PieceGrid::ofTileSize(tile);
    return grid.withOverlap(overlap);
}
