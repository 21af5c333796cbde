#pragma once

#include <QRect>
#include <QSize>

namespace pantilo {

// Where the pieces of a picture lie: rows × columns cells of floor(width ÷ columns) ×
// floor(height ÷ rows) pixels of the picture as it is shown, numbered row by row from the
// top left; the pixels beyond the last whole cell are left out. A 1000 × 500 picture in 2
// rows and 3 columns gives six 333 × 250 cells, cell 4 at (333, 250).
class PieceGrid {
public:
    // A count below 1 raises invalid property value (380).
    PieceGrid(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    qint64 pieceCount() const { return qint64(m_rows) * m_columns; }

    // The size of every cell in a picture of that size; empty when the grid is finer than
    // the picture.
    QSize cellSize(const QSize& pictureSize) const;
    // The rectangle of piece index (from 0); raises 380 for an index outside the grid or a
    // cell of zero size.
    QRect pieceRect(qint64 index, const QSize& pictureSize) const;

private:
    int m_rows;
    int m_columns;
};

} // namespace pantilo
