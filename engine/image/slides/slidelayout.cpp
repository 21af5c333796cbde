/*
 * Parses the slide options (anchor names and "W × H" sizes) and works out which region of a
 * picture, scaled down by a single factor, covers a grid of equal slides. SlideFit::total gives
 * the slides' combined size. slideLayout divides that by the picture's size and refuses any fit
 * that would enlarge the picture. tooSmallForSlides repeats the same sum to explain the refusal.
 */
#include "engine/image/slides/slidelayout.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace pantilo {

std::optional<SlideAnchor> slideAnchorNamed(const QString& name)
{
    // "centre" and "center" both map to Centre. The comparison ignores case, and the first match
    // in this table wins.
    static const std::pair<SlideAnchor, const char*> names[] = {
        {SlideAnchor::Centre, "centre"}, {SlideAnchor::Centre, "center"},
        {SlideAnchor::Top, "top"},       {SlideAnchor::Bottom, "bottom"},
        {SlideAnchor::Left, "left"},     {SlideAnchor::Right, "right"}};
    for (const auto& [anchor, text] : names)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return anchor;
    return std::nullopt;
}

namespace {

constexpr int LargestSlideSide = 65500; // the largest side a JPEG file can hold

std::optional<int> sideOfText(const QString& text)
{
    // At most five characters, and only digits, so toInt cannot overflow. Signs, spaces and the
    // empty string give none. Leading zeros count: "00012" is 12.
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    const int side = text.toInt();
    // Both "0" and "65501" are refused here, though both are five digits or fewer.
    if (side < 1 || side > LargestSlideSide)
        return std::nullopt;
    return side;
}

} // namespace

std::optional<QSize> slideSizeOfText(const QString& text)
{
    // "1920x1080" splits into "1920" and "1080". "1920x1080x2" gives three parts and so none.
    // "x1080" leaves an empty first part, which sideOfText refuses.
    const QStringList sides = text.split(QRegularExpression(QStringLiteral("[x\u00d7X]")));
    if (sides.size() != 2)
        return std::nullopt;
    const std::optional<int> width = sideOfText(sides[0]);
    const std::optional<int> height = sideOfText(sides[1]);
    if (!width || !height)
        return std::nullopt;
    return QSize(*width, *height);
}

QSize SlideFit::total() const
{
    // Multiplied in 64 bits; a side beyond int's range gives an empty size, which slideLayout
    // treats as no layout.
    const qint64 width = qint64(slide.width()) * columns;
    const qint64 height = qint64(slide.height()) * rows;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return {};
    return QSize(int(width), int(height));
}

namespace {

// Where a stretch of `used` pixels of a side of `side` pixels starts.
double anchoredStart(double side, double used, bool atStart, bool atEnd)
{
    // A stretch longer than the side starts at 0 rather than before it.
    const double free = std::max(0.0, side - used);
    return atStart ? 0.0 : atEnd ? free : free / 2;
}

} // namespace

std::optional<SlideLayout> slideLayout(const QSize& pictureSize, const SlideFit& fit)
{
    const QSize total = fit.total();
    // Besides an empty fit, this also keeps a zero picture side out of the divisions below.
    if (total.isEmpty() || pictureSize.isEmpty() || fit.rows < 1 || fit.columns < 1)
        return std::nullopt;
    const double across = double(total.width()) / pictureSize.width();
    const double down = double(total.height()) / pictureSize.height();
    // The larger ratio makes the scaled picture cover the slides on both sides; above 1 it would
    // have to grow.
    const double scale = std::max(across, down);
    if (scale > 1)
        return std::nullopt;
    // The side that sets the scale is kept whole; the other is cut to the slides' shape.
    const double width = across >= down ? pictureSize.width() : total.width() / scale;
    const double height = across >= down ? total.height() / scale : pictureSize.height();
    // Top or Bottom sets neither flag across, so a cut width is centred. A whole side has no free
    // space, so the anchor does not move it.
    const double x = anchoredStart(pictureSize.width(), width, fit.anchor == SlideAnchor::Left,
                                   fit.anchor == SlideAnchor::Right);
    const double y = anchoredStart(pictureSize.height(), height, fit.anchor == SlideAnchor::Top,
                                   fit.anchor == SlideAnchor::Bottom);
    return SlideLayout{QRectF(x, y, width, height), scale};
}

QString tooSmallForSlides(const QSize& pictureSize, const SlideFit& fit)
{
    const QSize total = fit.total();
    // The same ratio slideLayout compares with 1, so the factor shown is the one that caused the
    // refusal.
    const double scale = std::max(double(total.width()) / pictureSize.width(),
                                  double(total.height()) / pictureSize.height());
    return QStringLiteral("The %1 \u00d7 %2 px picture is smaller than %3 \u00d7 %4 slides of %5 "
                          "\u00d7 %6 px need (%7 \u00d7 %8 px); it would have to be enlarged "
                          "%9 times.")
        .arg(pictureSize.width())
        .arg(pictureSize.height())
        .arg(fit.rows)
        .arg(fit.columns)
        .arg(fit.slide.width())
        .arg(fit.slide.height())
        .arg(total.width())
        .arg(total.height())
        .arg(scale, 0, 'f', scale < 1.01 ? 3 : 2); // a pixel short shows as 1.001
}

} // namespace pantilo
