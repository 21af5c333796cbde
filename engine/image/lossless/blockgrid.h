#pragma once

#include "engine/image/piecegrid.h"

#include <QRect>
#include <QSize>
#include <QVector>

namespace pantilo {

// How a JPEG file's blocks lie: its picture as stored, the size of its blocks (the
// minimum coded unit: 8 × 8 px for gray and 4:4:4, 16 × 16 for 4:2:0, 16 × 8 for 4:2:2,
// 8 × 16 for 4:4:0) and its EXIF orientation (1 to 8), which turns the stored picture into
// the one shown. The last stored column and row of blocks may be partial.
struct BlockLayout {
    QSize storedSize;
    QSize blockSize;
    int orientation = 1;

    // The picture as shown: width and height exchanged for orientations 5 to 8.
    QSize shownSize() const;
    // The pixels of a rectangle of the picture as shown, in the picture as stored.
    QRect storedRect(const QRect& shown) const;
};

// A piece of a lossless cut: where it lies in the picture as shown, and the same pixels in
// the picture as stored (its top left on a block line).
struct LosslessPiece {
    QRect shown;
    QRect stored;
};

// The pieces of a grid moved onto the source's blocks, so that each piece is made of whole
// stored blocks (and the partial ones at the stored picture's edge).
//
// Rows × columns: every grid line moves to the nearest block line, counting a partial block
// as a whole one, so that the pieces of a row differ by at most one block; the pieces tile
// the picture with no gap (no pixel is left out). A 4000 × 3000 picture of 16 × 16 blocks in
// 3 columns gets lines at 1328 and 2672 px: columns of 1328, 1344 and 1328 px.
// Tiles: the tile size is rounded to whole blocks and tiles are laid from the top left as
// shown, the last column and row holding what is left. An overlap is rounded to whole
// blocks too and grows every piece by that much into its neighbours, clipped at the
// picture's edge.
//
// Pieces are numbered row by row from the top left as shown. With an orientation, each
// piece's stored rectangle is the shown one turned back, so that no block is turned (a
// partial block cannot be) and the piece keeps the orientation.
//
// A grid finer than the blocks allow (more columns or rows than blocks, a tile smaller than
// half a block) raises invalid property value (380) with a plain message.
class BlockGrid {
public:
    BlockGrid(const PieceGrid& grid, const BlockLayout& layout);

    int rows() const { return int(m_rowLines.size()) - 1; }
    int columns() const { return int(m_columnLines.size()) - 1; }
    qint64 pieceCount() const { return qint64(rows()) * columns(); }
    // Piece index (from 0); raises 380 outside the grid.
    LosslessPiece piece(qint64 index) const;

private:
    // Along one shown axis: the block boundaries, in shown order, that the grid lines
    // took, and how the axis maps to the stored picture.
    struct Axis {
        int length = 0;        // pixels as shown
        int block = 0;         // pixels of a full block
        bool reversed = false; // shown from the stored picture's far edge
        int blockCount() const;
        int shownPixel(int boundary) const;
    };

    static int nearestLine(int i, int cellCount, int blocks, const Axis& axis);
    static QVector<int> lines(const Axis& axis, int cellCount, int tile);
    static QRect span(const Axis& axis, const QVector<int>& lines, int index, int overlap,
                      bool stored);

    Axis m_xAxis;
    Axis m_yAxis;
    bool m_transposed = false; // the shown x axis runs along the stored y axis
    QVector<int> m_columnLines;
    QVector<int> m_rowLines;
    int m_overlapBlocksX = 0;
    int m_overlapBlocksY = 0;
};

} // namespace pantilo
