/*
 * Works out a poster's layout: its scale, the sheets across and down, which way up they go, and
 * the poster part and pixels each sheet carries. layOutPoster checks the picture and the request
 * first, so the helpers may take the picture area as wider than the glue strip; it then builds a
 * layout per allowed direction, keeps the better one, refuses more than MostSheets sheets and only
 * then places the sheets.
 */
#include "engine/poster/posterlayout.h"

#include "engine/errors/runtimeerror.h"

#include <algorithm>
#include <cmath>

namespace pantilo {

namespace {

// Lengths within this of each other are taken as equal: a poster of exactly two sheets'
// width needs two sheets, not three.
constexpr double SlackMm = 1e-6;

QSizeF turnedPage(const Paper& paper, SheetTurn turn)
{
    const QSizeF upright = paper.portraitMm;
    return turn == SheetTurn::Landscape ? upright.transposed() : upright;
}

QRectF pictureArea(const QSizeF& page, double marginMm)
{
    // Mark room on three sides and label room below: A4 with a 5 mm margin gets x from 9 to 201 mm
    // and y from 9 to 283 mm.
    return QRectF(
        QPointF(marginMm + MarkRoomMm, marginMm + MarkRoomMm),
        QPointF(page.width() - marginMm - MarkRoomMm, page.height() - marginMm - LabelRoomMm));
}

// The sheets one side of the poster needs: one while it fits the area, then one more for each
// step begun.
int sheetsAlong(double posterMm, double areaMm, double glueMm)
{
    if (posterMm <= areaMm + SlackMm)
        return 1;
    // n sheets cover n × (area − glue) + glue. With a 192 mm area and an 8 mm strip, 400 mm gives
    // ceil(392 / 184) = 3, while exactly 376 mm gives 2 thanks to the slack.
    const double sheets = std::ceil((posterMm - glueMm) / (areaMm - glueMm) - SlackMm);
    return int(std::min(sheets, double(MostSheets + 1))); // more is refused all the same
}

double scaleFor(const PosterSize& size, const QSize& picture, const QSizeF& area, double glueMm)
{
    switch (size.kind) {
    case PosterSize::Kind::Width:
        return size.widthMm / picture.width();
    case PosterSize::Kind::Dpi:
        return 25.4 / size.dotsPerInch;
    case PosterSize::Kind::Sheets:
        break;
    }
    // For Sheets, the largest poster the counts hold, the smaller ratio fitting both ways: 2 × 2
    // A4 portrait sheets hold 376 × 540 mm, so a 4000 × 3000 picture gets min(0.094, 0.18) = 0.094
    // mm per pixel.
    const double widthMm = size.columns * (area.width() - glueMm) + glueMm;
    const double heightMm = size.rows * (area.height() - glueMm) + glueMm;
    return std::min(widthMm / picture.width(), heightMm / picture.height());
}

QRect coveringPixels(const QRectF& partMm, double mmPerPixel, const QSize& picture)
{
    // Floor of the start and ceiling of the end, the slack keeping an edge on a pixel boundary
    // from taking in the next pixel: at 0.094 mm per pixel a part from 184 to 376 mm takes pixels
    // 1957 to 3999.
    const int left = int(std::floor(partMm.left() / mmPerPixel + SlackMm));
    const int top = int(std::floor(partMm.top() / mmPerPixel + SlackMm));
    // At least one pixel, however thin the part.
    const int right = std::max(left + 1, int(std::ceil(partMm.right() / mmPerPixel - SlackMm)));
    const int bottom = std::max(top + 1, int(std::ceil(partMm.bottom() / mmPerPixel - SlackMm)));
    // The corner form is inclusive, hence the minus one; the intersection drops pixels past the
    // picture that rounding may reach.
    const QRect pixels(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return pixels.intersected(QRect(QPoint(0, 0), picture));
}

// Sheets are not placed yet; for Sheets the scale depends on the direction, since the picture area
// does.
PosterLayout layoutTurned(const QSize& picture, const PosterRequest& request, SheetTurn turn)
{
    PosterLayout layout;
    layout.paper = request.paper;
    layout.paper.turn = turn;
    layout.pageMm = turnedPage(request.paper, turn);
    layout.pictureAreaMm = pictureArea(layout.pageMm, request.marginMm);
    layout.glueMm = request.glueMm;
    layout.pictureSize = picture;
    layout.mmPerPixel =
        scaleFor(request.size, picture, layout.pictureAreaMm.size(), request.glueMm);
    layout.posterMm = QSizeF(picture) * layout.mmPerPixel;
    const QSizeF area = layout.pictureAreaMm.size();
    layout.columns = sheetsAlong(layout.posterMm.width(), area.width(), request.glueMm);
    layout.rows = sheetsAlong(layout.posterMm.height(), area.height(), request.glueMm);
    return layout;
}

void placeSheets(PosterLayout& layout)
{
    const QSizeF step = layout.stepMm();
    const QSizeF area = layout.pictureAreaMm.size();
    for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            // A part's last glueMm overlaps the next part's start; the last column and row are cut
            // to what remains of the poster.
            const QPointF origin(column * step.width(), row * step.height());
            const QSizeF shown(std::min(area.width(), layout.posterMm.width() - origin.x()),
                               std::min(area.height(), layout.posterMm.height() - origin.y()));
            const QRectF part(origin, shown);
            layout.sheets.push_back(
                {column, row, part, coveringPixels(part, layout.mmPerPixel, layout.pictureSize)});
        }
    }
}

// Which of the two ways up serves better: fewer sheets for a poster of a given size, a larger
// poster for given sheets; portrait when both are alike.
bool landscapeServesBetter(const PosterLayout& portrait, const PosterLayout& landscape,
                           PosterSize::Kind kind)
{
    const int portraitSheets = portrait.columns * portrait.rows;
    const int landscapeSheets = landscape.columns * landscape.rows;
    // For given sheets the larger scale wins when the two differ by more than the relative slack;
    // otherwise fewer sheets win, and a tie keeps portrait.
    if (kind == PosterSize::Kind::Sheets
        && std::abs(portrait.mmPerPixel - landscape.mmPerPixel) > SlackMm * portrait.mmPerPixel)
        return landscape.mmPerPixel > portrait.mmPerPixel;
    return landscapeSheets < portraitSheets;
}

[[noreturn]] void refuse(const QString& reason)
{
    throw RuntimeError(InvalidPropertyValue, reason);
}

} // namespace

QSizeF PosterLayout::stepMm() const
{
    return pictureAreaMm.size() - QSizeF(glueMm, glueMm);
}

QRectF PosterLayout::keptMm(const PosterSheet& sheet) const
{
    return QRectF(pictureAreaMm.topLeft(), sheet.posterMm.size());
}

QRectF PosterLayout::placedPixelsMm(const PosterSheet& sheet) const
{
    const QRectF pixelsMm(QPointF(sheet.sourcePixels.topLeft()) * mmPerPixel,
                          QSizeF(sheet.sourcePixels.size()) * mmPerPixel);
    // The pixels in poster millimetres, moved as the part is to the area's corner, so they may
    // start up to a pixel above and left of the area.
    return pixelsMm.translated(pictureAreaMm.topLeft() - sheet.posterMm.topLeft());
}

QString posterRequestProblem(const PosterRequest& request)
{
    const PosterSize& size = request.size;
    if (request.glueMm < 0 || request.marginMm < 0)
        return QStringLiteral("the glue strip and the print margin cannot be negative");
    const QSizeF upright = pictureArea(request.paper.portraitMm, request.marginMm).size();
    const QSizeF sideways =
        pictureArea(request.paper.portraitMm.transposed(), request.marginMm).size();
    // The sideways width, the sheet's height less 2 × margin + 8 mm, always exceeds the upright
    // height, so these three give the narrowest side. A4 at 5 mm gives 187 mm; the extra
    // millimetre keeps the step, sheetsAlong's divisor, positive.
    const double narrowest = std::min({upright.width(), upright.height(), sideways.height()});
    if (narrowest <= request.glueMm + 1)
        return QStringLiteral("the print margin and the glue strip leave no room for the picture "
                              "on %1")
            .arg(request.paper.name);
    if (size.kind == PosterSize::Kind::Sheets
        && (size.columns < 1 || size.rows < 1 || qint64(size.columns) * size.rows > MostSheets))
        return QStringLiteral("the sheets across and down must be 1 or more, %1 in all at most")
            .arg(MostSheets);
    // Written as !(x > 0) so that NaN is refused too.
    if (size.kind == PosterSize::Kind::Width && !(size.widthMm > 0))
        return QStringLiteral("the poster's width must be more than 0");
    if (size.kind == PosterSize::Kind::Dpi && !(size.dotsPerInch > 0))
        return QStringLiteral("the dots per inch must be more than 0");
    return {};
}

PosterLayout layOutPoster(const QSize& pictureSize, const PosterRequest& request)
{
    if (pictureSize.isEmpty())
        refuse(QStringLiteral("the picture has no pixels"));
    const QString problem = posterRequestProblem(request);
    if (!problem.isEmpty())
        refuse(problem);
    PosterLayout layout;
    const SheetTurn turn = request.paper.turn;
    if (turn == SheetTurn::Either) {
        PosterLayout portrait = layoutTurned(pictureSize, request, SheetTurn::Portrait);
        PosterLayout landscape = layoutTurned(pictureSize, request, SheetTurn::Landscape);
        layout =
            landscapeServesBetter(portrait, landscape, request.size.kind) ? landscape : portrait;
    } else {
        layout = layoutTurned(pictureSize, request, turn);
    }
    // For Width and Dpi the count depends on the picture's size, which posterRequestProblem does
    // not see; it is checked before placeSheets builds the sheets.
    if (qint64(layout.columns) * layout.rows > MostSheets)
        refuse(QStringLiteral("the poster would take %1 × %2 sheets of %3; at most %4 are made")
                   .arg(layout.columns)
                   .arg(layout.rows)
                   .arg(layout.paper.name)
                   .arg(MostSheets));
    placeSheets(layout);
    return layout;
}

QString sheetLabel(int column, int row)
{
    QString letters;
    // Bijective base 26: column 27 starts at rest 28, giving "B", then rest 1 gives "A", so "AB".
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters + QString::number(row + 1);
}

QString posterSummary(const PosterLayout& layout)
{
    const int sheets = layout.columns * layout.rows;
    return QStringLiteral("%1 × %2 %3 of %4 %5, %6 × %7 cm, %8 dpi")
        .arg(layout.columns)
        .arg(layout.rows)
        .arg(sheets == 1 ? QStringLiteral("sheet") : QStringLiteral("sheets"))
        .arg(layout.paper.name)
        .arg(layout.landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait"))
        .arg(layout.posterMm.width() / 10, 0, 'f', 1)
        .arg(layout.posterMm.height() / 10, 0, 'f', 1)
        .arg(qRound(layout.dotsPerInch()));
}

QString lowResolutionWarning(const PosterLayout& layout)
{
    if (layout.dotsPerInch() >= LowDotsPerInch)
        return {};
    return QStringLiteral("Below %1 dpi: the print will look soft from close up.")
        .arg(LowDotsPerInch);
}

} // namespace pantilo
