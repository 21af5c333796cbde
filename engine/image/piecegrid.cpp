#include "engine/image/piecegrid.h"

#include "engine/errors/runtimeerror.h"

namespace pantilo {

namespace {

int ceilDiv(int value, int divisor)
{
    return int((qint64(value) + divisor - 1) / divisor);
}

} // namespace

PieceGrid::PieceGrid(int rows, int columns) : m_rows(rows), m_columns(columns)
{
    if (rows < 1 || columns < 1)
        throw RuntimeError(InvalidPropertyValue);
}

PieceGrid PieceGrid::ofTileSize(const QSize& tile)
{
    if (tile.width() < 1 || tile.height() < 1)
        throw RuntimeError(InvalidPropertyValue);
    PieceGrid grid;
    grid.m_tiled = true;
    grid.m_tile = tile;
    return grid;
}

PieceGrid PieceGrid::withOverlap(int overlap) const
{
    if (overlap < 0)
        throw RuntimeError(InvalidPropertyValue);
    PieceGrid grid = *this;
    grid.m_overlap = overlap;
    return grid;
}

int PieceGrid::rowsIn(const QSize& pictureSize) const
{
    return m_tiled ? ceilDiv(pictureSize.height(), m_tile.height()) : m_rows;
}

int PieceGrid::columnsIn(const QSize& pictureSize) const
{
    return m_tiled ? ceilDiv(pictureSize.width(), m_tile.width()) : m_columns;
}

qint64 PieceGrid::pieceCount(const QSize& pictureSize) const
{
    return qint64(rowsIn(pictureSize)) * columnsIn(pictureSize);
}

QSize PieceGrid::cellSize(const QSize& pictureSize) const
{
    if (m_tiled)
        return m_tile;
    return {pictureSize.width() / m_columns, pictureSize.height() / m_rows};
}

QRect PieceGrid::cellRect(qint64 index, const QSize& pictureSize) const
{
    if (index < 0 || index >= pieceCount(pictureSize))
        throw RuntimeError(InvalidPropertyValue);
    const QSize cell = cellSize(pictureSize);
    if (cell.isEmpty())
        throw RuntimeError(InvalidPropertyValue);
    const int columns = columnsIn(pictureSize);
    const QPoint topLeft(int(index % columns) * cell.width(), int(index / columns) * cell.height());
    const QRect rect(topLeft, cell);
    return m_tiled ? rect.intersected(QRect(QPoint(0, 0), pictureSize)) : rect;
}

QRect PieceGrid::pieceRect(qint64 index, const QSize& pictureSize) const
{
    const QRect cell = cellRect(index, pictureSize);
    // Growing by more than the picture's side adds nothing, and could not be held in an int.
    const int grow = qMin(m_overlap, qMax(pictureSize.width(), pictureSize.height()));
    if (grow == 0)
        return cell;
    return cell.adjusted(-grow, -grow, grow, grow).intersected(QRect(QPoint(0, 0), pictureSize));
}

} // namespace pantilo
