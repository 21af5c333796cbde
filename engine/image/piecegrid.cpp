#include "engine/image/piecegrid.h"

#include "engine/errors/runtimeerror.h"

#include <algorithm>
#include <limits>

namespace pantilo {

namespace {

// A stretch of one side of the picture.
struct Span {
    qint64 start = 0;
    qint64 length = 0;
    qint64 end() const { return start + length; }
};

// The grid along one side of the picture (its width for columns, its height for rows).
// Counted in 64 bits: a margin, spacing or tile near the int limit must not wrap.
struct Axis {
    bool tiled = false;
    qint64 count = 1; // cells of a rows × columns grid
    qint64 tile = 1;  // the tile's side of a tiled grid
    qint64 margin = 0;
    qint64 spacing = 0;
    GridEdge edge = GridEdge::Drop;
    qint64 side = 0; // the picture's

    // The side less the margin at both ends.
    qint64 room() const { return std::max<qint64>(0, side - 2 * margin); }
    // A rows × columns grid's room less its spacings: what its cells share.
    qint64 shared() const { return std::max<qint64>(0, room() - (count - 1) * spacing); }
    bool finerThanPicture() const { return !tiled && shared() < count; }
    qint64 wholeTiles() const
    {
        return room() >= tile ? (room() - tile) / (tile + spacing) + 1 : 0;
    }
    // What is left after the whole tiles and a spacing past each; less than a tile.
    qint64 tileRest() const { return room() - wholeTiles() * (tile + spacing); }

    qint64 cells() const
    {
        if (!tiled)
            return count;
        const bool partial = (edge == GridEdge::Keep || edge == GridEdge::Pad) && tileRest() > 0;
        return wholeTiles() + (partial ? 1 : 0);
    }

    qint64 fullCell() const
    {
        if (tiled)
            return tile;
        return edge == GridEdge::Pad ? (shared() + count - 1) / count : shared() / count;
    }

    // Where a centred grid starts past the margin; an odd strip's extra pixel goes at the end.
    qint64 centringOffset() const
    {
        if (edge != GridEdge::Centre)
            return 0;
        const qint64 cells = tiled ? wholeTiles() : count;
        const qint64 used = cells * fullCell() + std::max<qint64>(0, cells - 1) * spacing;
        return tiled ? std::max<qint64>(0, room() - used) / 2 : (shared() - cells * fullCell()) / 2;
    }

    // Spread cells end at round(k × shared ÷ count), halves rounded up.
    qint64 spreadBoundary(qint64 k) const { return (2 * k * shared() + count) / (2 * count); }

    Span cell(qint64 index) const
    {
        if (edge == GridEdge::Spread) {
            const qint64 begin = spreadBoundary(index);
            return {margin + begin + index * spacing, spreadBoundary(index + 1) - begin};
        }
        const qint64 full = fullCell();
        const Span span{margin + centringOffset() + index * (full + spacing), full};
        if (edge != GridEdge::Keep || index != cells() - 1)
            return span;
        return {span.start, tiled ? std::min(full, room() - index * (full + spacing))
                                  : shared() - (count - 1) * full};
    }

    // Where the picture's pixels lie: the side less its margins.
    Span pixels() const { return {std::min(margin, side), room()}; }

    // How far pieces may reach: the pixels, or the padded grid where it reaches further.
    Span reach() const
    {
        Span span = pixels();
        if (edge == GridEdge::Pad && cells() > 0)
            span.length = std::max(span.length, cell(cells() - 1).end() - span.start);
        return span;
    }
};

QRect rectOf(const Span& across, const Span& down)
{
    return QRect(int(across.start), int(down.start), int(across.length), int(down.length));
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
    grid.m_edge = GridEdge::Keep;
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

PieceGrid PieceGrid::withEdge(GridEdge edge) const
{
    if (m_tiled && edge == GridEdge::Spread)
        throw RuntimeError(InvalidPropertyValue);
    PieceGrid grid = *this;
    grid.m_edge = edge;
    return grid;
}

PieceGrid PieceGrid::withMarginAndSpacing(int margin, int spacing) const
{
    if (margin < 0 || spacing < 0)
        throw RuntimeError(InvalidPropertyValue);
    PieceGrid grid = *this;
    grid.m_margin = margin;
    grid.m_spacing = spacing;
    return grid;
}

PieceGrid PieceGrid::withCounts(int rows, int columns) const
{
    PieceGrid grid(rows, columns);
    grid.m_overlap = m_overlap;
    grid.m_margin = m_margin;
    grid.m_spacing = m_spacing;
    if (!m_tiled)
        grid.m_edge = m_edge;
    return grid;
}

namespace {

Axis columnAxis(const PieceGrid& grid, const QSize& pictureSize)
{
    return Axis{grid.isTiled(), grid.columns(), grid.tileSize().width(), grid.margin(),
                grid.spacing(), grid.edge(),    pictureSize.width()};
}

Axis rowAxis(const PieceGrid& grid, const QSize& pictureSize)
{
    return Axis{grid.isTiled(), grid.rows(), grid.tileSize().height(), grid.margin(),
                grid.spacing(), grid.edge(), pictureSize.height()};
}

} // namespace

int PieceGrid::rowsIn(const QSize& pictureSize) const
{
    return int(rowAxis(*this, pictureSize).cells());
}

int PieceGrid::columnsIn(const QSize& pictureSize) const
{
    return int(columnAxis(*this, pictureSize).cells());
}

qint64 PieceGrid::pieceCount(const QSize& pictureSize) const
{
    return qint64(rowsIn(pictureSize)) * columnsIn(pictureSize);
}

QSize PieceGrid::cellSize(const QSize& pictureSize) const
{
    const Axis across = columnAxis(*this, pictureSize);
    const Axis down = rowAxis(*this, pictureSize);
    if (across.finerThanPicture() || down.finerThanPicture())
        return {};
    return QSize(int(across.fullCell()), int(down.fullCell()));
}

QRect PieceGrid::cellRect(qint64 index, const QSize& pictureSize) const
{
    if (index < 0 || index >= pieceCount(pictureSize) || cellSize(pictureSize).isEmpty())
        throw RuntimeError(InvalidPropertyValue);
    const Axis across = columnAxis(*this, pictureSize);
    const Axis down = rowAxis(*this, pictureSize);
    const qint64 columns = across.cells();
    const Span x = across.cell(index % columns);
    const Span y = down.cell(index / columns);
    // A padded tile far larger than the picture, grown by the overlap, must stay in an int.
    if (x.end() > std::numeric_limits<int>::max() / 2
        || y.end() > std::numeric_limits<int>::max() / 2)
        throw RuntimeError(InvalidPropertyValue);
    return rectOf(x, y);
}

QRect PieceGrid::pieceRect(qint64 index, const QSize& pictureSize) const
{
    const QRect cell = cellRect(index, pictureSize);
    // Growing by more than the picture's side adds nothing, and could not be held in an int.
    const int grow = qMin(m_overlap, qMax(pictureSize.width(), pictureSize.height()));
    if (grow == 0)
        return cell;
    const Axis across = columnAxis(*this, pictureSize);
    const Axis down = rowAxis(*this, pictureSize);
    return cell.adjusted(-grow, -grow, grow, grow)
        .intersected(rectOf(across.reach(), down.reach()));
}

QRect PieceGrid::pixelRect(qint64 index, const QSize& pictureSize) const
{
    const QRect piece = pieceRect(index, pictureSize);
    const Axis across = columnAxis(*this, pictureSize);
    const Axis down = rowAxis(*this, pictureSize);
    const QRect pixels = piece.intersected(rectOf(across.pixels(), down.pixels()));
    return pixels.isEmpty() ? QRect(piece.topLeft(), QSize(0, 0)) : pixels;
}

bool PieceGrid::everyPieceExceeds(int side, const QSize& pictureSize) const
{
    const int rows = rowsIn(pictureSize);
    const int columns = columnsIn(pictureSize);
    if (rows < 1 || columns < 1 || cellSize(pictureSize).isEmpty())
        return false;
    try {
        return everyColumnOrRowExceeds(side, pictureSize, rows, columns);
    } catch (const RuntimeError&) { // a piece too large for the program: its write says so
        return false;
    }
}

bool PieceGrid::everyColumnOrRowExceeds(int side, const QSize& pictureSize, int rows,
                                        int columns) const
{
    bool everyColumnWider = true;
    for (int column = 0; column < columns && everyColumnWider; ++column)
        everyColumnWider = pieceRect(column, pictureSize).width() > side;
    bool everyRowTaller = true;
    for (int row = 0; row < rows && everyRowTaller; ++row)
        everyRowTaller = pieceRect(qint64(row) * columns, pictureSize).height() > side;
    return everyColumnWider || everyRowTaller;
}

} // namespace pantilo
