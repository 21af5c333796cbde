/*
 * Paints the preview: the picture scaled to fit inside a margin, then either the given pieces or
 * the grid over it. The grid is drawn through xAt and yAt, which map a column or row to screen
 * coordinates, clamped at the picture's edge. Shading, overlap bands, two-pass lines and cell
 * numbers are all drawn through those two functions. Pieces, when any are set, take the grid's
 * place. The scaled picture is cached in m_scaled and remade only when its size on screen changes.
 */
#include "app/preview/gridcanvas.h"

#include <QPainter>

#include <utility>

namespace pantilo {

namespace {

constexpr int CanvasMargin = 8;
const QColor CanvasBackground{0x3c, 0x3c, 0x3c};
const QColor Shade{0, 0, 0, 150};          // over pixels that no piece gets
const QColor OverlapBand{255, 196, 0, 90}; // over pixels that two or more pieces get

// The grid as the canvas draws it: its counts in the picture shown, and the pieces written.
struct ShownGrid {
    // Rows and columns the picture holds, and cutCells, the number of cells written counted row by
    // row from the top left.
    int rows;
    int columns;
    qint64 cutCells;
};

template <typename X, typename Y>
void shadeUncutCells(QPainter& painter, const ShownGrid& grid, X xAt, Y yAt)
{
    // Every cell is written, so there is nothing to shade.
    if (grid.cutCells >= qint64(grid.rows) * grid.columns)
        return;
    // With 3 columns and 7 cells cut, row is 2 and column is 1. Row 2 is shaded from column 1 to
    // its end, then rows 3 to the last in full.
    int row = int(grid.cutCells / grid.columns);
    const int column = int(grid.cutCells % grid.columns);
    if (column > 0) { // the rest of the row the run stops in
        painter.fillRect(
            QRectF(QPointF(xAt(column), yAt(row)), QPointF(xAt(grid.columns), yAt(row + 1))),
            Shade);
        ++row;
    }
    painter.fillRect(QRectF(QPointF(xAt(0), yAt(row)), QPointF(xAt(grid.columns), yAt(grid.rows))),
                     Shade);
}

// A piece's number or name in a dark rounded box at its top left.
void drawLabel(QPainter& painter, const QFontMetrics& metrics, const QPointF& corner,
               const QString& text)
{
    // The box is the text's size plus 6 by 2 pixels of padding, set 3 pixels in from the corner.
    const QRectF label(corner + QPointF(3, 3), metrics.size(0, text) + QSize(6, 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(label, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, text);
}

// Numbers only where they fit inside their cell; cells too small on screen go without.
template <typename X, typename Y>
void drawNumbers(QPainter& painter, const ShownGrid& grid, const QSizeF& shownCell, X xAt, Y yAt)
{
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The highest number, cutCells, is taken as the widest label, and every cell is measured
    // against it, so either all numbers show or none do.
    const QSize widest = metrics.size(0, QString::number(grid.cutCells)) + QSize(6, 2);
    if (shownCell.width() < widest.width() + 4 || shownCell.height() < widest.height() + 4)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    for (qint64 index = 0; index < grid.cutCells; ++index)
        drawLabel(painter, metrics,
                  QPointF(xAt(int(index % grid.columns)), yAt(int(index / grid.columns))),
                  QString::number(index + 1));
}

// The overlap: a band on each side of every line between two pieces, as far as the pieces
// reach into each other.
template <typename X, typename Y>
void drawOverlap(QPainter& painter, const ShownGrid& grid, const QPointF& reach, X xAt, Y yAt)
{
    const QRectF cutArea(QPointF(xAt(0), yAt(0)), QPointF(xAt(grid.columns), yAt(grid.rows)));
    // Only the inner lines get bands; the outer edges of the cut area have no neighbouring piece.
    for (int column = 1; column < grid.columns; ++column)
        painter.fillRect(
            QRectF(xAt(column) - reach.x(), cutArea.top(), 2 * reach.x(), cutArea.height()),
            OverlapBand);
    for (int row = 1; row < grid.rows; ++row)
        painter.fillRect(
            QRectF(cutArea.left(), yAt(row) - reach.y(), cutArea.width(), 2 * reach.y()),
            OverlapBand);
}

} // namespace

GridCanvas::GridCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 90);
    // The paint event fills the whole widget first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GridCanvas::setPicture(const PreviewPicture& picture)
{
    m_picture = picture;
    // An empty m_scaled never matches the target, which is at least 1 × 1, so the next paint
    // rescales the new picture.
    m_scaled = QImage();
    update();
}

void GridCanvas::setGrid(std::optional<GridCounts> grid)
{
    m_grid = grid;
    update();
}

void GridCanvas::setPieces(QList<QRect> pieces, QStringList labels)
{
    m_pieces = std::move(pieces);
    m_labels = std::move(labels);
    update();
}

void GridCanvas::drawPieces(QPainter& painter, const QRect& target) const
{
    // Factors from full-size pixels to screen pixels; pieces are given in full-size coordinates.
    const double sx = double(target.width()) / m_picture.fullSize.width();
    const double sy = double(target.height()) / m_picture.fullSize.height();
    const auto shown = [&](const QRect& piece) {
        return QRectF(target.left() + piece.x() * sx, target.top() + piece.y() * sy,
                      piece.width() * sx, piece.height() * sy);
    };
    // The uncut region is the target less each piece's covering rectangle; the shade is clipped to
    // it, so pixels that any piece gets stay clear.
    QRegion uncut(target);
    for (const QRect& piece : m_pieces)
        uncut -= shown(piece).toAlignedRect();
    painter.save();
    painter.setClipRegion(uncut);
    painter.fillRect(target, Shade);
    painter.restore();
    painter.setPen(QPen(Qt::white, 1));
    for (const QRect& piece : m_pieces) {
        const QRectF onScreen = shown(piece);
        // The part of a piece lying outside the picture on screen; only that part is hatched.
        const QRegion padded = QRegion(onScreen.toAlignedRect()) - QRegion(target);
        if (!padded.isEmpty()) { // the background fills what lies past the picture
            painter.save();
            painter.setClipRegion(padded);
            painter.fillRect(onScreen, QBrush(QColor(255, 255, 255, 120), Qt::BDiagPattern));
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
    }
    drawPieceLabels(painter, shown);
}

// Labels only where every one fits inside its piece on screen.
template <typename Shown> void GridCanvas::drawPieceLabels(QPainter& painter, Shown shown) const
{
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const auto labelOf = [&](qsizetype index) {
        // A piece with no label of its own is named by its position from 1.
        return index < m_labels.size() ? m_labels.at(index) : QString::number(index + 1);
    };
    for (qsizetype index = 0; index < m_pieces.size(); ++index) {
        const QSizeF room = shown(m_pieces.at(index)).size();
        const QSize needed = metrics.size(0, labelOf(index)) + QSize(10, 6);
        // One piece too small for its label stops all labels, so none are drawn.
        if (room.width() < needed.width() || room.height() < needed.height())
            return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype index = 0; index < m_pieces.size(); ++index)
        drawLabel(painter, metrics, shown(m_pieces.at(index)).topLeft(), labelOf(index));
}

void GridCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), CanvasBackground);
    if (m_picture.image.isNull())
        return;
    const QRect target = pictureRect();
    // The smooth rescale runs only when the on-screen size changes, as after a resize or a new
    // picture.
    if (m_scaled.size() != target.size())
        m_scaled =
            m_picture.image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), m_scaled);
    // Pieces take precedence over the grid. A grid whose cells come to nothing in the picture is
    // not drawn at all.
    if (!m_pieces.isEmpty())
        drawPieces(painter, target);
    else if (m_grid && !m_grid->pieceGrid().cellSize(m_picture.fullSize).isEmpty())
        drawGrid(painter, target, *m_grid);
}

QRect GridCanvas::pictureRect() const
{
    const QRect area = rect().adjusted(CanvasMargin, CanvasMargin, -CanvasMargin, -CanvasMargin);
    // The size is kept at 1 × 1 or more, so the scale factors in the drawing code never come out
    // zero.
    const QSize size =
        m_picture.image.size().scaled(area.size(), Qt::KeepAspectRatio).expandedTo({1, 1});
    return QRect(
        area.topLeft()
            + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
        size);
}

void GridCanvas::drawGrid(QPainter& painter, const QRect& target, const GridCounts& grid) const
{
    const QSize picture = m_picture.fullSize;
    const PieceGrid pieces = grid.pieceGrid();
    const QSize cell = pieces.cellSize(picture);
    const ShownGrid shown{pieces.rowsIn(picture), pieces.columnsIn(picture),
                          grid.piecesCut(picture)};
    const double sx = double(target.width()) / picture.width();
    const double sy = double(target.height()) / picture.height();
    // A tiled grid's last column and row end at the picture's edge.
    const auto xAt = [&](int column) {
        return target.left()
               + double(qMin(qint64(column) * cell.width(), qint64(picture.width()))) * sx;
    };
    const auto yAt = [&](int row) {
        return target.top()
               + double(qMin(qint64(row) * cell.height(), qint64(picture.height()))) * sy;
    };
    const QRectF cutArea(QPointF(xAt(0), yAt(0)), QPointF(xAt(shown.columns), yAt(shown.rows)));
    // The dropped edges: the strip at the right and the one at the bottom.
    painter.fillRect(QRectF(QPointF(cutArea.right(), target.top()),
                            QPointF(target.right() + 1, target.bottom() + 1)),
                     Shade);
    painter.fillRect(QRectF(QPointF(target.left(), cutArea.bottom()),
                            QPointF(cutArea.right(), target.bottom() + 1)),
                     Shade);
    shadeUncutCells(painter, shown, xAt, yAt);
    if (grid.overlap > 0)
        drawOverlap(painter, shown, QPointF(grid.overlap * sx, grid.overlap * sy), xAt, yAt);
    // Each line is drawn 3 pixels wide in translucent black, then 1 pixel wide in white on top, so
    // the lines stay visible on both light and dark pictures.
    for (const auto& [colour, width] :
         {std::pair{QColor(0, 0, 0, 160), 3}, std::pair{QColor(Qt::white), 1}}) {
        painter.setPen(QPen(colour, width));
        for (int column = 0; column <= shown.columns; ++column)
            painter.drawLine(QLineF(xAt(column), cutArea.top(), xAt(column), cutArea.bottom()));
        for (int row = 0; row <= shown.rows; ++row)
            painter.drawLine(QLineF(cutArea.left(), yAt(row), cutArea.right(), yAt(row)));
    }
    // The cell size on screen decides whether the numbers fit.
    drawNumbers(painter, shown, QSizeF(cell.width() * sx, cell.height() * sy), xAt, yAt);
}

} // namespace pantilo
