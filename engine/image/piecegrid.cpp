#include "engine/image/piecegrid.h"

#include "engine/errors/runtimeerror.h"

namespace pantilo {

PieceGrid::PieceGrid(int rows, int columns) : m_rows(rows), m_columns(columns)
{
    if (rows < 1 || columns < 1)
        throw RuntimeError(InvalidPropertyValue);
}

QSize PieceGrid::cellSize(const QSize& pictureSize) const
{
    return {pictureSize.width() / m_columns, pictureSize.height() / m_rows};
}

QRect PieceGrid::pieceRect(qint64 index, const QSize& pictureSize) const
{
    if (index < 0 || index >= pieceCount())
        throw RuntimeError(InvalidPropertyValue);
    const QSize cell = cellSize(pictureSize);
    if (cell.isEmpty())
        throw RuntimeError(InvalidPropertyValue);
    const int row = int(index / m_columns);
    const int column = int(index % m_columns);
    return QRect(QPoint(column * cell.width(), row * cell.height()), cell);
}

} // namespace pantilo
