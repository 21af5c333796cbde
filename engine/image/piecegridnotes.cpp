/*
 * Turns a PieceGrid laid on a picture of a given size into figures and English notes: how many
 * pixels the pieces leave out and where, how far padded pieces reach past the picture, and whether
 * the overlap makes pieces too large. Widths and horizontal positions are read from the first
 * row's pieces, and heights and vertical positions from the first column's, since a piece's width
 * depends on its column alone and its height on its row. Each public function that reads pieceRect
 * checks hasPieces first. Edge names are also mapped to and from text here.
 */
#include "engine/image/piecegridnotes.h"

#include <QStringList>

#include <algorithm>

namespace pantilo {

namespace {

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 \u00d7 %2 px").arg(size.width()).arg(size.height());
}

// The singular is used only for a count of exactly 1; a count of 0 takes the plural ("0 columns").
QString countText(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// pieceRect raises 380 when there are no pieces or the cell size is empty, for example a rows ×
// columns grid finer than the picture. Callers therefore test this before asking for any
// rectangle.
bool hasPieces(const PieceGrid& grid, const QSize& pictureSize)
{
    return grid.pieceCount(pictureSize) > 0 && !grid.cellSize(pictureSize).isEmpty();
}

// The pixels of one side that no piece holds: before the first, between, after the last.
struct Gaps {
    int before = 0;
    int between = 0;
    int after = 0;
};

// The pieces' stretches along a side, in order, are walked once.
template <typename StretchOf> Gaps gapsAlong(int pieces, int side, StretchOf stretchOf)
{
    Gaps gaps;
    int covered = 0; // pixels up to here lie in a piece or a gap counted
    for (int piece = 0; piece < pieces; ++piece) {
        // stretchOf gives a half-open [start, end) pair in picture pixels, and the pieces must
        // come in order along the side.
        const auto [start, end] = stretchOf(piece);
        // Clamping keeps a padded piece that reaches past the picture from counting pixels the
        // picture does not have.
        const int from = std::clamp(start, 0, side);
        // Only a piece that starts past everything covered so far opens a gap, so pieces grown
        // into each other by an overlap add none. The gap before the first piece is the leading
        // margin or centring strip.
        if (from > covered)
            (piece == 0 ? gaps.before : gaps.between) += from - covered;
        // The maximum keeps covered from moving back when a piece ends before an earlier one does.
        covered = std::max(covered, std::clamp(end, 0, side));
    }
    // Example: a 100 px wide sheet of 16 px sprites with a margin of 2 and a spacing of 1 has
    // pieces at 2, 19, 36, 53 and 70. That gives before 2, between 4 and after 100 − 86 = 14.
    gaps.after = side - covered;
    return gaps;
}

// "1 px at the left and 2 px at the right, 3 px between the columns"
QString gapsText(const Gaps& gaps, const char* before, const char* after, const char* between)
{
    QStringList parts;
    if (gaps.before > 0)
        parts << QStringLiteral("%1 px %2").arg(gaps.before).arg(QLatin1String(before));
    if (gaps.after > 0)
        parts << QStringLiteral("%1 px %2").arg(gaps.after).arg(QLatin1String(after));
    // The ends are joined with "and"; the between part follows after a comma, or stands alone when
    // neither end has a gap.
    QString text = parts.join(QStringLiteral(" and "));
    if (gaps.between > 0)
        text += QStringLiteral("%1%2 px %3")
                    .arg(text.isEmpty() ? QString() : QStringLiteral(", "))
                    .arg(gaps.between)
                    .arg(QLatin1String(between));
    return text;
}

} // namespace

namespace {

struct EdgeName {
    GridEdge edge;
    const char* name;
};

// "centre" and "center" both name Centre. gridEdgeNamed accepts either in any letter case, while
// gridEdgeName returns the first entry that matches, so Centre is written back as "centre".
constexpr EdgeName EdgeNames[] = {{GridEdge::Drop, "drop"},     {GridEdge::Spread, "spread"},
                                  {GridEdge::Keep, "keep"},     {GridEdge::Pad, "pad"},
                                  {GridEdge::Centre, "centre"}, {GridEdge::Centre, "center"}};

} // namespace

std::optional<GridEdge> gridEdgeNamed(const QString& name)
{
    for (const EdgeName& entry : EdgeNames)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.edge;
    return std::nullopt;
}

QString gridEdgeName(GridEdge edge)
{
    for (const EdgeName& entry : EdgeNames)
        if (entry.edge == edge)
            return QLatin1String(entry.name);
    return {};
}

// With no pieces every field keeps its default. Pixels under an overlap count as held, since
// pieceRect includes the overlap.
LeftOutPixels leftOutPixels(const PieceGrid& grid, const QSize& pictureSize)
{
    if (!hasPieces(grid, pictureSize))
        return {};
    const int columns = grid.columnsIn(pictureSize);
    const Gaps across = gapsAlong(columns, pictureSize.width(), [&](int column) {
        const QRect rect = grid.pieceRect(column, pictureSize);
        return std::pair(rect.left(), rect.left() + rect.width());
    });
    const Gaps down = gapsAlong(grid.rowsIn(pictureSize), pictureSize.height(), [&](int row) {
        // The first piece of a row is at row × columns, taken in 64 bits because a grid's piece
        // count is a qint64.
        const QRect rect = grid.pieceRect(qint64(row) * columns, pictureSize);
        return std::pair(rect.top(), rect.top() + rect.height());
    });
    LeftOutPixels left;
    left.columns = across.before + across.between + across.after;
    left.rows = down.before + down.between + down.after;
    left.left = across.before;
    left.betweenColumns = across.between;
    left.right = across.after;
    left.top = down.before;
    left.betweenRows = down.between;
    left.bottom = down.after;
    return left;
}

QString leftOutNote(const PieceGrid& grid, const QSize& pictureSize)
{
    // The note says why no piece exists: no whole tile fits (Drop or Centre), or the rows ×
    // columns grid is finer than the picture.
    if (!hasPieces(grid, pictureSize)) {
        if (grid.isTiled())
            return QStringLiteral("No whole piece of %1 fits in the %2 picture.")
                .arg(sizeText(grid.tileSize()), sizeText(pictureSize));
        return QStringLiteral("%1 \u00d7 %2 pieces do not fit in the %3 picture.")
            .arg(grid.rows())
            .arg(grid.columns())
            .arg(sizeText(pictureSize));
    }
    const LeftOutPixels left = leftOutPixels(grid, pictureSize);
    // An empty string tells the caller there is nothing to note.
    if (left.columns == 0 && left.rows == 0)
        return {};
    QStringList counts;
    QStringList places;
    if (left.columns > 0) {
        counts << countText(left.columns, "column", "columns");
        places << gapsText({left.left, left.betweenColumns, left.right}, "at the left",
                           "at the right", "between the columns");
    }
    if (left.rows > 0) {
        counts << countText(left.rows, "row", "rows");
        places << gapsText({left.top, left.betweenRows, left.bottom}, "at the top", "at the bottom",
                           "between the rows");
    }
    return QStringLiteral("The grid leaves out %1 of pixels of the %2 picture (%3).")
        .arg(counts.join(QStringLiteral(" and ")), sizeText(pictureSize),
             places.join(QStringLiteral("; ")));
}

QSize paddedPixels(const PieceGrid& grid, const QSize& pictureSize)
{
    if (grid.edge() != GridEdge::Pad || !hasPieces(grid, pictureSize))
        return QSize(0, 0);
    // The last piece is the bottom-right one, so its right and bottom edges reach furthest.
    const QRect last = grid.pieceRect(grid.pieceCount(pictureSize) - 1, pictureSize);
    const int right = pictureSize.width() - grid.margin();
    const int bottom = pictureSize.height() - grid.margin();
    // The reach is measured against the picture less its margin. Example: 9 px in 4 padded columns
    // of 3 px ends the last piece at 12, so 3 px are padded at the right.
    return QSize(std::max(0, last.left() + last.width() - right),
                 std::max(0, last.top() + last.height() - bottom));
}

QString paddingNote(const PieceGrid& grid, const QSize& pictureSize)
{
    const QSize padded = paddedPixels(grid, pictureSize);
    QStringList parts;
    if (padded.width() > 0)
        parts << QStringLiteral("%1 px past the right edge").arg(padded.width());
    if (padded.height() > 0)
        parts << QStringLiteral("%1 px past the bottom edge").arg(padded.height());
    if (parts.isEmpty())
        return {};
    return QStringLiteral("The pieces reach %1; the background fills them.")
        .arg(parts.join(QStringLiteral(" and ")));
}

QSize largestPiece(const PieceGrid& grid, const QSize& pictureSize)
{
    if (!hasPieces(grid, pictureSize))
        return {};
    // Widths vary along a row and heights down a column only: one of each is walked.
    const int columns = grid.columnsIn(pictureSize);
    QSize largest(0, 0);
    for (int column = 0; column < columns; ++column)
        largest.setWidth(std::max(largest.width(), grid.pieceRect(column, pictureSize).width()));
    for (int row = 0; row < grid.rowsIn(pictureSize); ++row)
        largest.setHeight(std::max(largest.height(),
                                   grid.pieceRect(qint64(row) * columns, pictureSize).height()));
    return largest;
}

namespace {

// Whether pieces of a grid of several columns (rows) reach across the whole picture.
std::pair<bool, bool> reachesAcross(const PieceGrid& grid, const QSize& pictureSize,
                                    const QSize& largest)
{
    // A single column or row is not counted, so that its piece spanning the whole side alone is
    // not reported.
    return {grid.columnsIn(pictureSize) > 1 && largest.width() >= pictureSize.width(),
            grid.rowsIn(pictureSize) > 1 && largest.height() >= pictureSize.height()};
}

} // namespace

OverlapExcess overlapExcess(const PieceGrid& grid, const QSize& pictureSize)
{
    if (grid.overlap() == 0 || !hasPieces(grid, pictureSize))
        return OverlapExcess::None;
    const QSize largest = largestPiece(grid, pictureSize);
    const auto [wholeWidth, wholeHeight] = reachesAcross(grid, pictureSize, largest);
    // Reaching across the whole picture is checked before the twice-the-cell test.
    if (wholeWidth || wholeHeight)
        return OverlapExcess::WholePicture;
    const QSize cell = grid.cellSize(pictureSize);
    // The doubled cell side is taken in 64 bits so that it cannot overflow. Example: 1200 × 1000
    // in 2 × 2 with an overlap of 10 gives 610 × 510 pieces against a 600 × 500 cell, so there is
    // no excess.
    if (qint64(largest.width()) > 2 * qint64(cell.width())
        || qint64(largest.height()) > 2 * qint64(cell.height()))
        return OverlapExcess::OverTwiceTheCell;
    return OverlapExcess::None;
}

QString overlapWarning(const PieceGrid& grid, const QSize& pictureSize)
{
    const OverlapExcess excess = overlapExcess(grid, pictureSize);
    if (excess == OverlapExcess::None)
        return {};
    const QSize largest = largestPiece(grid, pictureSize);
    const QString opening = QStringLiteral("The overlap of %1 px makes pieces of up to %2, ")
                                .arg(grid.overlap())
                                .arg(sizeText(largest));
    if (excess == OverlapExcess::OverTwiceTheCell)
        return opening
               + QStringLiteral("more than twice the %1 cell.")
                     .arg(sizeText(grid.cellSize(pictureSize)));
    const auto [wholeWidth, wholeHeight] = reachesAcross(grid, pictureSize, largest);
    // The wording names the side or sides that reachesAcross found spanning the picture.
    const char* reach = wholeWidth && wholeHeight ? "as large as"
                        : wholeWidth              ? "as wide as"
                                                  : "as high as";
    return opening
           + QStringLiteral("%1 the %2 picture.").arg(QLatin1String(reach), sizeText(pictureSize));
}

} // namespace pantilo
