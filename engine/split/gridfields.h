#pragma once

#include "engine/image/piecegrid.h"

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

// The grid a run cuts for the fields' texts, when it cuts one.
struct GridCounts {
    int rows = 0;
    int columns = 0;
    // The pieces the run writes, numbered from 1: fewer than rows × columns when the texts
    // hold fractions (see above).
    int cutCells = 0;

    PieceGrid pieceGrid() const { return PieceGrid(rows, columns); }
};
// None when the run would refuse either text (not a number above zero, or no count of 1 to
// 32767).
std::optional<GridCounts> gridOfFields(const QString& rowsText, const QString& columnsText);

} // namespace pantilo
