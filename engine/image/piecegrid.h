#pragma once

#include <QRect>
#include <QSize>

namespace pantilo {

// Where the pieces of a picture lie, in the picture as it is shown; pieces are numbered row
// by row from the top left.
//
// Rows × columns: cells of floor(width ÷ columns) × floor(height ÷ rows) pixels; the pixels
// beyond the last whole cell are left out. A 1000 × 500 picture in 2 rows and 3 columns
// gives six 333 × 250 cells, cell 4 at (333, 250).
//
// A tile size: tiles of that size from the top left, the last column and row holding what
// is left, so that no pixel is dropped. A 1000 × 500 picture in 400 × 400 tiles gives
// 400, 400 and 200 px wide columns, 400 and 100 px high rows.
//
// An overlap grows every piece by that many pixels on each side into its neighbours,
// clipped at the picture's edge; the cells themselves do not move. A 1200 × 1000 picture in
// 2 × 2 with an overlap of 10 gives piece 2 at (590, 0), 610 × 510.
class PieceGrid {
public:
    // A count below 1 raises invalid property value (380).
    PieceGrid(int rows, int columns);
    // A side below 1 raises invalid property value (380).
    static PieceGrid ofTileSize(const QSize& tile);
    // An overlap below 0 raises invalid property value (380).
    PieceGrid withOverlap(int overlap) const;

    bool isTiled() const { return m_tiled; }
    // The counts of a rows × columns grid (1 × 1 for a tiled one).
    int rows() const { return m_tiled ? 1 : m_rows; }
    int columns() const { return m_tiled ? 1 : m_columns; }
    // The tile size of a tiled grid (empty otherwise).
    QSize tileSize() const { return m_tiled ? m_tile : QSize(); }
    int overlap() const { return m_overlap; }

    int rowsIn(const QSize& pictureSize) const;
    int columnsIn(const QSize& pictureSize) const;
    qint64 pieceCount(const QSize& pictureSize) const;
    // The size of a full cell (a tile, or a cell of the rows × columns grid) in a picture of
    // that size; empty when a rows × columns grid is finer than the picture.
    QSize cellSize(const QSize& pictureSize) const;
    // The cell of piece index before the overlap grows it.
    QRect cellRect(qint64 index, const QSize& pictureSize) const;
    // The rectangle of piece index (from 0): its cell grown by the overlap. Raises 380 for
    // an index outside the grid or a cell of zero size.
    QRect pieceRect(qint64 index, const QSize& pictureSize) const;

private:
    PieceGrid() = default;

    bool m_tiled = false;
    int m_rows = 1;
    int m_columns = 1;
    QSize m_tile;
    int m_overlap = 0;
};

} // namespace pantilo
