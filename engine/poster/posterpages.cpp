/*
 * Draws a poster's pages with a painter whose units are millimetres: an overview page with the
 * reduced picture, the sheet grid with labels and a few lines of text, and each sheet with its
 * pixels, glue lines, cut marks and label. Every position comes from the PosterLayout, so the
 * pages follow what layOutPoster worked out. Text alone is drawn in device units, converted by
 * m_dotsPerMm, and shortened in the middle to fit.
 */
#include "engine/poster/posterpages.h"

#include <QFontMetricsF>
#include <QPainter>

#include <utility>

namespace pantilo {

namespace {

constexpr double CutMarkGapMm = 0.8;    // between a kept part's corner and its marks
constexpr double CutMarkLengthMm = 3.0; // fits the mark room with the gap
constexpr double ThinLineMm = 0.15;
constexpr double LineSpacingMm = 5.5; // of the overview's lines
// Room below the overview picture for the four lines overviewLines gives at most.
constexpr double OverviewTextRoomMm = 4 * LineSpacingMm;

QFont labelFont(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // The style hint lets font matching fall back to a sans serif face where this family is
    // missing.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QPen thinPen(const QColor& colour, double widthMm, Qt::PenStyle style = Qt::SolidLine)
{
    // Width in the painter's millimetres; the flat cap ends each line exactly at its end points.
    QPen pen(colour, widthMm, style, Qt::FlatCap);
    return pen;
}

} // namespace

PosterPages::PosterPages(QPainter& painter, const PosterLayout& layout, double dotsPerMm,
                         QString pictureName)
    : m_painter(painter), m_layout(layout), m_dotsPerMm(dotsPerMm),
      m_pictureName(std::move(pictureName))
{
}

QStringList PosterPages::overviewLines(const PosterLayout& layout, const QString& pictureName)
{
    QStringList lines{pictureName, posterSummary(layout)};
    // Instructions only when there are sheets to glue.
    if (layout.columns * layout.rows > 1)
        lines << QStringLiteral("Cut each sheet at its corner marks and glue it over the strips "
                                "beyond the dashed lines of the sheets left of it and above it.");
    const QString warning = lowResolutionWarning(layout);
    if (!warning.isEmpty())
        lines << warning;
    return lines;
}

QRectF PosterPages::printableMm() const
{
    return printableAreaMm(m_layout);
}

QRectF PosterPages::printableAreaMm(const PosterLayout& layout)
{
    // pictureArea puts the area at margin + MarkRoomMm, so this recovers the print margin and
    // applies it all round: 5 mm on A4 gives 5, 5, 200 × 287 mm.
    const double margin = layout.pictureAreaMm.left() - MarkRoomMm;
    return QRectF(QPointF(margin, margin), layout.pageMm - QSizeF(2 * margin, 2 * margin));
}

QRectF PosterPages::overviewPictureMm(const PosterLayout& layout)
{
    const QRectF printable = printableAreaMm(layout).adjusted(0, 0, 0, -OverviewTextRoomMm);
    const QSizeF fitted = layout.posterMm.scaled(printable.size(), Qt::KeepAspectRatio);
    // Centred across and kept at the top, so the text room stays below it.
    return QRectF(printable.topLeft() + QPointF((printable.width() - fitted.width()) / 2, 0),
                  fitted);
}

void PosterPages::drawOverview(const QImage& reduced)
{
    const QRectF pictureMm = overviewPictureMm(m_layout);
    m_painter.drawImage(pictureMm, reduced);
    drawOverviewGrid(pictureMm);
    const QStringList lines = overviewLines(m_layout, m_pictureName);
    const double left = printableMm().left();
    // The first baseline lies a line and a millimetre below the picture; elide widths are in
    // device units, so the printable width is converted.
    double baseline = pictureMm.bottom() + LineSpacingMm + 1;
    const double room = printableMm().width() * m_dotsPerMm;
    for (int line = 0; line < lines.size(); ++line, baseline += LineSpacingMm) {
        const double points = line == 0 ? 11 : 9;
        const QString text = QFontMetricsF(labelFont(points, line == 0), m_painter.device())
                                 .elidedText(lines[line], Qt::ElideMiddle, room);
        drawText(QPointF(left, baseline), text, points, line == 0);
    }
}

void PosterPages::drawOverviewGrid(const QRectF& pictureMm)
{
    // Overview millimetres per poster millimetre; the lines fall at each step, where the next
    // sheet's part begins.
    const double scale = pictureMm.width() / m_layout.posterMm.width();
    const QSizeF step = m_layout.stepMm() * scale;
    m_painter.setBrush(Qt::NoBrush);
    // Each line is drawn twice, wide white then thin black, so it shows on light and dark pictures
    // alike.
    for (const QPen& pen : {thinPen(Qt::white, 0.6), thinPen(Qt::black, 0.25)}) {
        m_painter.setPen(pen);
        m_painter.drawRect(pictureMm);
        for (int column = 1; column < m_layout.columns; ++column) {
            const double x = pictureMm.left() + column * step.width();
            m_painter.drawLine(QPointF(x, pictureMm.top()), QPointF(x, pictureMm.bottom()));
        }
        for (int row = 1; row < m_layout.rows; ++row) {
            const double y = pictureMm.top() + row * step.height();
            m_painter.drawLine(QPointF(pictureMm.left(), y), QPointF(pictureMm.right(), y));
        }
    }
    for (const PosterSheet& sheet : m_layout.sheets) {
        const QPointF corner =
            pictureMm.topLeft() + QPointF(sheet.column * step.width(), sheet.row * step.height());
        const QString label = sheetLabel(sheet.column, sheet.row);
        const QRectF box(corner + QPointF(1.5, 1.5), QSizeF(textWidthMm(label, 9, true) + 2.4, 6));
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(Qt::white);
        m_painter.drawRect(box);
        drawText(box.bottomLeft() + QPointF(1.2, -1.6), label, 9, true);
    }
}

void PosterPages::drawSheet(const PosterSheet& sheet, const QImage& pixels)
{
    const QRectF kept = m_layout.keptMm(sheet);
    m_painter.save();
    // The clip cuts off the fraction of the outer pixels that lies beyond the part; restoring
    // drops it before the marks and label, which lie outside.
    m_painter.setClipRect(kept);
    m_painter.drawImage(m_layout.placedPixelsMm(sheet), pixels);
    m_painter.restore();
    drawGlueEdges(sheet);
    drawCutMarks(kept);
    // The baseline sits 3.6 mm below the ends of the lower cut marks, 7.4 mm below the part,
    // within the label room.
    drawSheetLabel(sheet, kept.bottomLeft() + QPointF(1, CutMarkGapMm + CutMarkLengthMm + 3.6));
}

// "B2  Holiday.jpg  sheet 5 of 12", the name shortened in its middle when the line would reach
// beyond the printable area.
void PosterPages::drawSheetLabel(const PosterSheet& sheet, const QPointF& baselineMm)
{
    const QString label = sheetLabel(sheet.column, sheet.row);
    // Counted row by row from 1, the order placeSheets builds the sheets in.
    const int number = sheet.row * m_layout.columns + sheet.column + 1;
    const QString count =
        QStringLiteral("   sheet %1 of %2").arg(number).arg(m_layout.sheets.size());
    drawText(baselineMm, label, 10, true);
    const QPointF nameAt = baselineMm + QPointF(textWidthMm(label, 10, true) + 3, 0);
    // Only the name is shortened; the count keeps its full width, and a negative room is taken as
    // none.
    const double room = printableMm().right() - nameAt.x() - textWidthMm(count, 8, false);
    const QString name =
        QFontMetricsF(labelFont(8, false), m_painter.device())
            .elidedText(m_pictureName, Qt::ElideMiddle, std::max(0.0, room) * m_dotsPerMm);
    drawText(nameAt, name + count, 8, false);
}

// The strips the neighbours are glued over lie beyond these lines, on the sheet's right and
// lower edges.
void PosterPages::drawGlueEdges(const PosterSheet& sheet)
{
    const QRectF kept = m_layout.keptMm(sheet);
    const QSizeF step = m_layout.stepMm();
    // Dark dashes on a light line show on any picture.
    for (const QPen& pen :
         {thinPen(QColor(255, 255, 255), 0.3), thinPen(QColor(64, 64, 64), 0.3, Qt::DashLine)}) {
        m_painter.setPen(pen);
        if (sheet.column + 1 < m_layout.columns) {
            // One step from the part's left edge is where the next sheet's part begins: on A4 at 5
            // mm, 9 + 184 = 193 mm, leaving the 8 mm strip to 201 mm.
            const double x = kept.left() + step.width();
            m_painter.drawLine(QPointF(x, kept.top()), QPointF(x, kept.bottom()));
        }
        if (sheet.row + 1 < m_layout.rows) {
            const double y = kept.top() + step.height();
            m_painter.drawLine(QPointF(kept.left(), y), QPointF(kept.right(), y));
        }
    }
}

// L-shaped marks just outside each corner, along the kept part's edges.
void PosterPages::drawCutMarks(const QRectF& keptMm)
{
    m_painter.setPen(thinPen(Qt::black, ThinLineMm));
    const double near = CutMarkGapMm;
    const double far = CutMarkGapMm + CutMarkLengthMm;
    for (const QPointF& corner :
         {keptMm.topLeft(), keptMm.topRight(), keptMm.bottomLeft(), keptMm.bottomRight()}) {
        // Each mark points away from the part; the corners come from keptMm itself, so the exact
        // comparison holds.
        const double outX = corner.x() == keptMm.left() ? -1 : 1;
        const double outY = corner.y() == keptMm.top() ? -1 : 1;
        m_painter.drawLine(corner + QPointF(outX * near, 0), corner + QPointF(outX * far, 0));
        m_painter.drawLine(corner + QPointF(0, outY * near), corner + QPointF(0, outY * far));
    }
}

double PosterPages::textWidthMm(const QString& text, double points, bool bold) const
{
    // Font metrics are in device units, hence the division.
    return QFontMetricsF(labelFont(points, bold), m_painter.device()).horizontalAdvance(text)
           / m_dotsPerMm;
}

// Text is drawn in the device's own units, so that its size in points stays true.
void PosterPages::drawText(const QPointF& baselineMm, const QString& text, double points, bool bold)
{
    m_painter.save();
    // With the transform dropped, the position is converted by m_dotsPerMm alone.
    m_painter.resetTransform();
    m_painter.setPen(Qt::black);
    m_painter.setFont(labelFont(points, bold));
    m_painter.drawText(baselineMm * m_dotsPerMm, text);
    m_painter.restore();
}

} // namespace pantilo
