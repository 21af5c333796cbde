#pragma once

#include <QRect>
#include <QSize>

namespace pantilo {

// What a grid does with the pixels its cells do not divide evenly.
enum class GridEdge {
    Drop,   // whole cells from the top left; the rest is left out
    Spread, // rows × columns only: every pixel kept, cells differing by at most one pixel
    Keep,   // the last column and row hold what is left
    Pad,    // every piece full size; what lies beyond the picture is filled in
    Centre, // whole cells, the grid centred: equal strips left out on either side
};

// Where the pieces of a picture lie, in the picture as it is shown; pieces are numbered row
// by row from the top left.
//
// Rows × columns (edge Drop unless set): cells of floor(width ÷ columns) × floor(height ÷
// rows) pixels; the pixels beyond the last whole cell are left out. A 1000 × 500 picture in
// 2 rows and 3 columns gives six 333 × 250 cells, cell 4 at (333, 250). Spread cuts the
// columns at round(k × width ÷ columns) (1000 px: 333, 334 and 333 wide); Keep gives the
// last column 334 px; Pad cells of ceil(width ÷ columns); Centre starts at x = 0 and
// leaves the last pixel out as Drop does, an odd remainder's extra pixel at the end.
//
// A tile size (edge Keep unless set): tiles of that size from the top left, the last column
// and row holding what is left, so that no pixel is dropped. A 1000 × 500 picture in 400 ×
// 400 tiles gives 400, 400 and 200 px wide columns, 400 and 100 px high rows. Pad makes the
// last ones 400 px too, reaching past the picture; Drop keeps the two whole columns and the
// one whole row; Centre keeps those too, 100 px in from the left and 50 px from the top.
//
// A margin and a spacing (sprite sheets): the grid lies within the picture less the margin
// on every side, with the spacing between neighbouring cells. A 100 × 50 sheet of 16 × 16
// sprites with a margin of 2 and a spacing of 1 has, with Drop, 5 columns (at x = 2, 19, 36,
// 53, 70) and 2 rows (at y = 2, 19) of whole sprites.
//
// An overlap grows every piece by that many pixels on each side into its neighbours,
// clipped at the edge of the picture less its margin (or of the padded grid); the cells
// themselves do not move. A 1200 × 1000 picture in 2 × 2 with an overlap of 10 gives piece
// 2 at (590, 0), 610 × 510.
class PieceGrid {
public:
    // A count below 1 raises invalid property value (380).
    PieceGrid(int rows, int columns);
    // A side below 1 raises invalid property value (380).
    static PieceGrid ofTileSize(const QSize& tile);
    // An overlap below 0 raises invalid property value (380).
    PieceGrid withOverlap(int overlap) const;
    // Spread with a tile size raises invalid property value (380).
    PieceGrid withEdge(GridEdge edge) const;
    // A margin or spacing below 0 raises invalid property value (380).
    PieceGrid withMarginAndSpacing(int margin, int spacing) const;
    // The grid of rows × columns with this one's overlap, margin and spacing, and its edge
    // unless it is a tiled one (whose default differs). Counts as the constructor's.
    PieceGrid withCounts(int rows, int columns) const;

    bool isTiled() const { return m_tiled; }
    // The counts of a rows × columns grid (1 × 1 for a tiled one).
    int rows() const { return m_tiled ? 1 : m_rows; }
    int columns() const { return m_tiled ? 1 : m_columns; }
    // The tile size of a tiled grid (empty otherwise).
    QSize tileSize() const { return m_tiled ? m_tile : QSize(); }
    int overlap() const { return m_overlap; }
    GridEdge edge() const { return m_edge; }
    int margin() const { return m_margin; }
    int spacing() const { return m_spacing; }

    int rowsIn(const QSize& pictureSize) const;
    int columnsIn(const QSize& pictureSize) const;
    // Rows × columns grids always have their count; tiles may have none (Drop or Centre on a
    // picture smaller than a tile).
    qint64 pieceCount(const QSize& pictureSize) const;
    // The size of a full cell (a tile, or a cell of the rows × columns grid; the smaller of
    // two when spread) in a picture of that size; empty when a rows × columns grid is finer
    // than the picture.
    QSize cellSize(const QSize& pictureSize) const;
    // The cell of piece index before the overlap grows it.
    QRect cellRect(qint64 index, const QSize& pictureSize) const;
    // The rectangle of piece index (from 0): its cell grown by the overlap. Raises 380 for
    // an index outside the grid or a cell of zero size. With Pad it may reach past the
    // picture's right and bottom edges.
    QRect pieceRect(qint64 index, const QSize& pictureSize) const;
    // The part of piece index that lies in the picture (less its margin), at the piece's top
    // left; the rest of the piece is background. Empty for a padded cell wholly beyond the
    // picture (9 px in 4 padded columns of 3 px: the fourth).
    QRect pixelRect(qint64 index, const QSize& pictureSize) const;
    // Whether every piece of a picture of that size is wider or taller than side (a piece's
    // width depends on its column alone, its height on its row). False for a grid without
    // pieces there.
    bool everyPieceExceeds(int side, const QSize& pictureSize) const;

private:
    PieceGrid() = default;
    bool everyColumnOrRowExceeds(int side, const QSize& pictureSize, int rows, int columns) const;

    bool m_tiled = false;
    int m_rows = 1;
    int m_columns = 1;
    QSize m_tile;
    int m_overlap = 0;
    GridEdge m_edge = GridEdge::Drop;
    int m_margin = 0;
    int m_spacing = 0;
};

} // namespace pantilo
