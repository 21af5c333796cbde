#include "engine/image/lossless/blockgrid.h"

#include "engine/errors/runtimeerror.h"

namespace pantilo {

namespace {

bool isTransposed(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// Whether the shown x (or y) axis runs from the stored picture's far edge.
bool shownXReversed(int orientation)
{
    return orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
}

bool shownYReversed(int orientation)
{
    return orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
}

// A length in pixels as a count of whole blocks, to the nearest.
int nearestBlocks(qint64 pixels, int block)
{
    return int((2 * pixels + block) / (2 * qint64(block)));
}

[[noreturn]] void refuseFineGrid(const QSize& blockSize)
{
    throw RuntimeError(InvalidPropertyValue,
                       QStringLiteral("The grid is too fine for a lossless cut: its pieces must "
                                      "hold whole blocks of %1 × %2 px.")
                           .arg(blockSize.width())
                           .arg(blockSize.height()));
}

} // namespace

QSize BlockLayout::shownSize() const
{
    return isTransposed(orientation) ? storedSize.transposed() : storedSize;
}

QRect BlockLayout::storedRect(const QRect& shown) const
{
    const QSize picture = shownSize();
    QRect stored = shown;
    if (shownXReversed(orientation))
        stored.moveLeft(picture.width() - shown.x() - shown.width());
    if (shownYReversed(orientation))
        stored.moveTop(picture.height() - shown.y() - shown.height());
    if (isTransposed(orientation))
        stored = QRect(stored.y(), stored.x(), stored.height(), stored.width());
    return stored;
}

int BlockGrid::Axis::blockCount() const
{
    return int((qint64(length) + block - 1) / block);
}

// Boundary k (0 to blockCount) in shown pixels: the partial block lies at the shown end,
// or at the shown start of a reversed axis.
int BlockGrid::Axis::shownPixel(int boundary) const
{
    if (!reversed)
        return int(qMin(qint64(boundary) * block, qint64(length)));
    return boundary == 0 ? 0 : int(length - qint64(blockCount() - boundary) * block);
}

BlockGrid::BlockGrid(const PieceGrid& grid, const BlockLayout& layout)
{
    if (layout.storedSize.isEmpty() || layout.blockSize.isEmpty())
        throw RuntimeError(InvalidPropertyValue);
    m_transposed = isTransposed(layout.orientation);
    const QSize shown = layout.shownSize();
    const QSize shownBlock = m_transposed ? layout.blockSize.transposed() : layout.blockSize;
    m_xAxis = {shown.width(), shownBlock.width(), shownXReversed(layout.orientation)};
    m_yAxis = {shown.height(), shownBlock.height(), shownYReversed(layout.orientation)};
    const QSize tile = grid.tileSize();
    m_columnLines = lines(m_xAxis, grid.columns(), grid.isTiled() ? tile.width() : 0);
    m_rowLines = lines(m_yAxis, grid.rows(), grid.isTiled() ? tile.height() : 0);
    if (m_columnLines.isEmpty() || m_rowLines.isEmpty())
        refuseFineGrid(layout.blockSize);
    m_overlapBlocksX = nearestBlocks(grid.overlap(), m_xAxis.block);
    m_overlapBlocksY = nearestBlocks(grid.overlap(), m_yAxis.block);
}

// The block line nearest to i / cellCount of the axis's blocks; halfway between two, the
// one nearer to i / cellCount of its pixels.
int BlockGrid::nearestLine(int i, int cellCount, int blocks, const Axis& axis)
{
    const qint64 twice = 2 * qint64(i) * blocks;
    const int upper = int((twice + cellCount) / (2 * qint64(cellCount)));
    if (twice % (2 * qint64(cellCount)) != cellCount)
        return upper;
    const qint64 ideal = qint64(i) * axis.length; // the pixel line, times cellCount
    const qint64 belowBy = ideal - qint64(upper - 1) * axis.block * cellCount;
    const qint64 aboveBy = qint64(upper) * axis.block * cellCount - ideal;
    return belowBy <= aboveBy ? upper - 1 : upper;
}

// The block boundaries (in shown order) that start each cell, and the end; empty when the
// axis has too few blocks for the grid.
QVector<int> BlockGrid::lines(const Axis& axis, int cellCount, int tile)
{
    const int blocks = axis.blockCount();
    QVector<int> result;
    if (tile > 0) {
        const int tileBlocks = nearestBlocks(tile, axis.block);
        if (tileBlocks == 0)
            return {};
        for (qint64 line = 0; line < blocks; line += tileBlocks)
            result.append(int(line));
        result.append(blocks);
        return result;
    }
    if (cellCount > blocks)
        return {};
    // Line i lies on the block line nearest to i / cellCount of the blocks (the partial one
    // counted whole), so that cells differ by at most one block. Lines are counted from the
    // stored picture's origin, so that the stored last cell takes the partial block.
    result.resize(cellCount + 1);
    for (int i = 0; i <= cellCount; ++i) {
        const int fromOrigin = nearestLine(i, cellCount, blocks, axis);
        if (axis.reversed)
            result[cellCount - i] = blocks - fromOrigin;
        else
            result[i] = fromOrigin;
    }
    return result;
}

// Cell index's span along the axis grown by overlap blocks, in shown pixels or in stored
// pixels, as (start, end) in a QRect's x and width.
QRect BlockGrid::span(const Axis& axis, const QVector<int>& lines, int index, int overlap,
                      bool stored)
{
    const int first = qMax(0, lines[index] - overlap);
    const int end = qMin(axis.blockCount(), lines[index + 1] + overlap);
    int from = axis.shownPixel(first);
    int to = axis.shownPixel(end);
    if (stored && axis.reversed) {
        const int shownFrom = from;
        from = axis.length - to;
        to = axis.length - shownFrom;
    }
    return QRect(from, 0, to - from, 1);
}

LosslessPiece BlockGrid::piece(qint64 index) const
{
    if (index < 0 || index >= pieceCount())
        throw RuntimeError(InvalidPropertyValue);
    const int column = int(index % columns());
    const int row = int(index / columns());
    const QRect shownX = span(m_xAxis, m_columnLines, column, m_overlapBlocksX, false);
    const QRect shownY = span(m_yAxis, m_rowLines, row, m_overlapBlocksY, false);
    QRect storedX = span(m_xAxis, m_columnLines, column, m_overlapBlocksX, true);
    QRect storedY = span(m_yAxis, m_rowLines, row, m_overlapBlocksY, true);
    if (m_transposed)
        std::swap(storedX, storedY);
    return {QRect(shownX.x(), shownY.x(), shownX.width(), shownY.width()),
            QRect(storedX.x(), storedY.x(), storedX.width(), storedY.width())};
}

} // namespace pantilo
