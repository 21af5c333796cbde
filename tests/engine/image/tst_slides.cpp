/*
 * Data-driven Qt tests for the slide functions. slideLayout and fitToSlides are checked on
 * pictures made in memory. decodeForSlides is checked on PNG and JPEG files written into a SandBox
 * folder. slideSizeOfText and slideAnchorNamed are checked on option texts. Helpers build a
 * SlideFit, draw a photograph-like picture and measure how far two pictures differ, so the reduced
 * JPEG decode can be held against fitting the fully decoded picture.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/piecegrid.h"
#include "engine/image/slides/slidepicture.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QTest>

#include <cmath>

using namespace pantilo;

// Registered so that QTest columns and QFETCH can carry the anchor enum.
Q_DECLARE_METATYPE(SlideAnchor)

// Slides: the picture scaled to cover rows × columns slides of one size and cut where the
// anchor says, every slide exactly that size; downscaled without aliasing; never enlarged.
class SlidesTest : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void fitted_hasTheSlidesSize();
    void finestDetail_averagesOut();
    void transparentPixels_lendNoColour();
    void tooSmall_isRefused_data();
    void tooSmall_isRefused();
    void jpegFile_decodedReduced_matchesTheWholePicture_data();
    void jpegFile_decodedReduced_matchesTheWholePicture();
    void optionTexts_data();
    void optionTexts();
};

namespace {

// Most tests vary only the slide size and counts, so the anchor defaults to Centre.
SlideFit fitOf(QSize slide, int rows, int columns, SlideAnchor anchor = SlideAnchor::Centre)
{
    SlideFit fit;
    fit.slide = slide;
    fit.rows = rows;
    fit.columns = columns;
    fit.anchor = anchor;
    return fit;
}

// The mean difference per channel between two pictures of one size, in levels.
double meanDifference(const QImage& first, const QImage& second)
{
    // Both pictures are converted to RGB32 so that pictures of any format compare channel by
    // channel. Alpha is ignored. The second picture must be at least as large as the first.
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                   + std::abs(qBlue(p) - qBlue(q));
        }
    // The sum covers three channels of every pixel. For example, a 300 × 120 pair that differs by
    // 3 in red only, at every pixel, gives 3 × 36000 / (3 × 36000) = 1.0.
    return sum / (3.0 * a.width() * a.height());
}

// A photograph-like picture: smooth shading and a few hard edges, different in every corner.
QImage shadedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The shade varies smoothly between 20 and 180 across the picture.
            const int shade = int(100 + 80 * std::sin(x / 37.0) * std::cos(y / 23.0));
            // Blue drops to 30 in a diagonal pattern of 200 × 150 blocks, which gives the hard
            // edges.
            const bool block = (x / 200 + y / 150) % 3 == 0;
            // Red ramps up from left to right and green from top to bottom, so no two distant
            // regions look alike.
            picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, block ? 30 : shade));
        }
    return picture;
}

} // namespace

void SlidesTest::layout_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<SlideAnchor>("anchor");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<double>("scale");

    // For example, 5760 / 12000 = 0.48 and 1080 / 8000 = 0.135. The larger value wins, so the
    // slides are covered.
    const QSize wide(12000, 8000); // for 1 × 3 slides of 1920 × 1080: 5760 × 1080 in all
    // The scale 0.48 gives a region of 5760 / 0.48 = 12000 by 1080 / 0.48 = 2250 source pixels.
    // Centred, it starts at (8000 − 2250) / 2 = 2875.
    QTest::newRow("centre") << wide << SlideAnchor::Centre << QRectF(0, 2875, 12000, 2250) << 0.48;
    QTest::newRow("top") << wide << SlideAnchor::Top << QRectF(0, 0, 12000, 2250) << 0.48;
    // The Bottom anchor places the region at 8000 − 2250 = 5750, and Top places it at 0.
    QTest::newRow("bottom") << wide << SlideAnchor::Bottom << QRectF(0, 5750, 12000, 2250) << 0.48;
    // Left only places a horizontal cut, but the whole width is kept here. So x stays 0 and the
    // cut height falls back to the centre at 2875.
    QTest::newRow("left, where the height is cut")
        << wide << SlideAnchor::Left << QRectF(0, 2875, 12000, 2250) << 0.48;
    // A picture of exactly the slides' total size is taken whole at scale 1.
    QTest::newRow("exact size") << QSize(5760, 1080) << SlideAnchor::Centre
                                << QRectF(0, 0, 5760, 1080) << 1.0;
    // For an 8000 × 1080 picture, 1080 / 1080 = 1 beats 5760 / 8000 = 0.72, so nothing is scaled
    // and 2240 columns are cut. Left keeps x at 0, Right puts it at 2240 and Centre at 1120.
    QTest::newRow("width cut, left")
        << QSize(8000, 1080) << SlideAnchor::Left << QRectF(0, 0, 5760, 1080) << 1.0;
    QTest::newRow("width cut, right")
        << QSize(8000, 1080) << SlideAnchor::Right << QRectF(2240, 0, 5760, 1080) << 1.0;
    QTest::newRow("width cut, centre")
        << QSize(8000, 1080) << SlideAnchor::Centre << QRectF(1120, 0, 5760, 1080) << 1.0;
    // Top only places a vertical cut, so the width cut stays centred.
    QTest::newRow("top, where the width is cut")
        << QSize(8000, 1080) << SlideAnchor::Top << QRectF(1120, 0, 5760, 1080) << 1.0;
    // The picture would have to be enlarged 5760 / 4000 = 1.44 times, so no layout comes back. The
    // scale column only routes this row to the early return.
    QTest::newRow("smaller: none") << QSize(4000, 3000) << SlideAnchor::Centre << QRectF() << 1.44;
}

void SlidesTest::layout()
{
    QFETCH(QSize, picture);
    QFETCH(SlideAnchor, anchor);
    QFETCH(QRectF, region);
    QFETCH(double, scale);
    const std::optional<SlideLayout> layout =
        slideLayout(picture, fitOf(QSize(1920, 1080), 1, 3, anchor));
    // A scale above 1 marks the rows where covering the slides would need an enlargement.
    if (scale > 1) {
        QVERIFY(!layout);
        return;
    }
    QVERIFY(layout);
    // The tolerances absorb floating-point rounding in the computed scale and region. The failure
    // message prints the region actually computed.
    QVERIFY(std::abs(layout->scale - scale) < 1e-9);
    QVERIFY2(std::abs(layout->region.x() - region.x()) < 1e-6
                 && std::abs(layout->region.y() - region.y()) < 1e-6
                 && std::abs(layout->region.width() - region.width()) < 1e-6
                 && std::abs(layout->region.height() - region.height()) < 1e-6,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(layout->region.x())
                            .arg(layout->region.y())
                            .arg(layout->region.width())
                            .arg(layout->region.height())));
}

// The fitted picture is exactly the slides' size, and a rows × columns grid cuts it into
// slides of exactly the size asked for; a picture of one colour stays that colour.
void SlidesTest::fitted_hasTheSlidesSize()
{
    // The odd size keeps the scale from being a round fraction. It is the larger of 480 / 1003 ≈
    // 0.479 and 180 / 611 ≈ 0.295, so the Bottom anchor cuts the height.
    QImage picture(1003, 611, QImage::Format_RGB32);
    picture.fill(qRgb(12, 200, 99));
    const SlideFit fit = fitOf(QSize(160, 90), 2, 3, SlideAnchor::Bottom);
    const QImage fitted = fitToSlides(picture, fit);
    QCOMPARE(fitted.size(), QSize(480, 180));
    // The grid here is the one that cuts the fitted picture. Each of its 6 rectangles must be 480
    // / 3 by 180 / 2 with nothing left over.
    const PieceGrid grid(fit.rows, fit.columns);
    for (int index = 0; index < 6; ++index)
        QCOMPARE(grid.pieceRect(index, fitted.size()).size(), fit.slide);
    // Exact equality at every pixel, the edges included, needs the filter's weights to add up to
    // one everywhere.
    for (int y = 0; y < fitted.height(); ++y)
        for (int x = 0; x < fitted.width(); ++x)
            QCOMPARE(fitted.pixel(x, y), qRgb(12, 200, 99));
}

// Lines one pixel apart, reduced 2.5 times, are gray: the filter widens with the reduction
// and lets no pattern alias into the slides; its gray is that of ImageMagick's filters.
void SlidesTest::finestDetail_averagesOut()
{
    // Black and white columns alternate, which is the finest pattern a picture can hold.
    QImage lines(500, 100, QImage::Format_Grayscale8);
    for (int y = 0; y < lines.height(); ++y)
        for (int x = 0; x < lines.width(); ++x)
            lines.scanLine(y)[x] = x % 2 == 0 ? 0 : 255;
    // Two slides of 100 × 40 make 200 × 40, and 200 / 500 = 40 / 100 = 0.4. That is the reduction
    // of 2.5 times, with nothing cut.
    const QImage fitted = fitToSlides(lines, fitOf(QSize(100, 40), 1, 2));
    // A gray picture stays gray through the fit.
    QCOMPARE(fitted.format(), QImage::Format_Grayscale8);
    QCOMPARE(fitted.size(), QSize(200, 40));
    int lowest = 255;
    int highest = 0;
    // Row 20 lies at mid-height. The three columns at each end are skipped because there the
    // filter reaches past the picture's edge.
    for (int x = 3; x < fitted.width() - 3; ++x) {
        lowest = std::min<int>(lowest, fitted.constScanLine(20)[x]);
        highest = std::max<int>(highest, fitted.constScanLine(20)[x]);
    }
    // The mean of 0 and 255 is 127.5. The window from 120 to 135 allows a small ripple, while an
    // aliased pattern would show bands far outside it.
    QVERIFY2(lowest >= 120 && highest <= 135,
             qPrintable(QStringLiteral("%1 to %2").arg(lowest).arg(highest)));
}

// Fully transparent pixels of any colour beside red ones: the edge between them is red,
// fading, never tinted by the colours that do not show.
void SlidesTest::transparentPixels_lendNoColour()
{
    // The left half is opaque red. The right half is cyan that is fully transparent, and it would
    // show up as green and blue if it leaked.
    QImage picture(300, 300, QImage::Format_ARGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, x < 150 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 255, 0));
    // Two slides of 50 × 100 make 100 × 100, a third of the size. The result is converted to
    // ARGB32 so that the colour channels are read unpremultiplied.
    const QImage fitted =
        fitToSlides(picture, fitOf(QSize(50, 100), 1, 2)).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < fitted.width(); ++x) {
        const QRgb pixel = fitted.pixel(x, 50);
        // Pixels with alpha of 8 or less are skipped, since their colour carries almost no weight.
        if (qAlpha(pixel) > 8)
            QVERIFY2(qGreen(pixel) <= 8 && qBlue(pixel) <= 8 && qRed(pixel) >= 240,
                     qPrintable(QString::number(pixel, 16)));
    }
    // The rightmost column covers only source columns 297 to 299, which are all transparent, so
    // its alpha must be exactly 0.
    QCOMPARE(qAlpha(fitted.pixel(99, 50)), 0);
}

void SlidesTest::tooSmall_isRefused_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("message");

    // This picture would need 5760 / 4000 = 1.44 times, the figure the message gives.
    QTest::newRow("narrower") << QSize(4000, 3000)
                              << "The 4000 × 3000 px picture is smaller than 1 × 3 slides of "
                                 "1920 × 1080 px need (5760 × 1080 px); it would have to be "
                                 "enlarged 1.44 times.";
    // 1080 / 1079 ≈ 1.00093 shows as 1.001, so being one pixel short is enough for a refusal.
    QTest::newRow("lower, by a pixel")
        << QSize(9000, 1079)
        << "The 9000 × 1079 px picture is smaller than 1 × 3 slides of 1920 × 1080 px need "
           "(5760 × 1080 px); it would have to be enlarged 1.001 times.";
}

void SlidesTest::tooSmall_isRefused()
{
    QFETCH(QSize, picture);
    QFETCH(QString, message);
    SandBox box;
    // Only the size matters, so the content is plain black.
    QImage image(picture, QImage::Format_Grayscale8);
    image.fill(0);
    QVERIFY(image.save(box.path("small.png")));
    try {
        // The refusal must come from decoding the file for slides. Reaching QFAIL means nothing
        // was thrown.
        decodeForSlides(box.path("small.png"), fitOf(QSize(1920, 1080), 1, 3));
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPropertyValue));
        QCOMPARE(error.description(), message);
    }
}

void SlidesTest::jpegFile_decodedReduced_matchesTheWholePicture_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<SlideAnchor>("anchor");

    // The orientations are EXIF tag values. 1 is upright, while 6 and 8 are stored a quarter turn
    // off, one each way.
    QTest::newRow("upright, centre") << 1 << SlideAnchor::Centre;
    QTest::newRow("stored turned, top") << 6 << SlideAnchor::Top;
    QTest::newRow("stored turned, right") << 8 << SlideAnchor::Right;
}

// A JPEG file decoded at a reduced scale gives slides within a level of those cut
// from the whole decoded picture, turned as it is shown.
void SlidesTest::jpegFile_decodedReduced_matchesTheWholePicture()
{
    QFETCH(int, orientation);
    QFETCH(SlideAnchor, anchor);
    SandBox box;
    const QString path = box.path("photo.jpg");
    // A quality of 95 with 4:4:4 sampling keeps the coding loss small, so the comparison measures
    // the reduced decode.
    const QByteArray upright =
        jpegfixture::encode(shadedPicture(1600, 1200), jpegfixture::Layout::Colour444, 95);
    // The tag is added to upright bytes, so orientations 6 and 8 show the picture as 1200 × 1600.
    QVERIFY(jpegfixture::write(path, jpegfixture::withOrientation(upright, quint16(orientation))));
    // Two slides of 150 × 120 make 300 × 120. Upright, the scale is the larger of 300 / 1600 and
    // 120 / 1200, which is 0.1875. Turned, it is the larger of 300 / 1200 and 120 / 1600, which is
    // 0.25.
    const SlideFit fit = fitOf(QSize(150, 120), 1, 2, anchor);
    const SlidePicture slides = decodeForSlides(path, fit);
    QCOMPARE(slides.picture.size(), QSize(300, 120));
    // The reference is the whole picture decoded at full size and then fitted the same way.
    const double difference = meanDifference(slides.picture, fitToSlides(decodePicture(path), fit));
    QVERIFY2(difference < 1.0, qPrintable(QString::number(difference)));
}

// The texts of the slide options: a size "WxH" and an anchor's name.
void SlidesTest::optionTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("anchor"); // -1: no anchor of that name

    // Each text is tried both as a size and as an anchor name. Size rows expect no anchor, and
    // name rows expect no size.
    QTest::newRow("size") << "1920x1080" << QSize(1920, 1080) << -1;
    QTest::newRow("size with ×") << "800×600" << QSize(800, 600) << -1;
    QTest::newRow("size with X") << "1X1" << QSize(1, 1) << -1;
    // A side of 65500 is accepted and 65501 is refused.
    QTest::newRow("largest size") << "65500x65500" << QSize(65500, 65500) << -1;
    QTest::newRow("side too large") << "65501x10" << QSize() << -1;
    QTest::newRow("side of zero") << "0x10" << QSize() << -1;
    // Only bare digits count as a side: a sign, a leading blank or a side of zero refuses the
    // text.
    QTest::newRow("signed side") << "+5x10" << QSize() << -1;
    QTest::newRow("blank before a side") << " 5x10" << QSize() << -1;
    QTest::newRow("one side") << "1920" << QSize() << -1;
    QTest::newRow("three sides") << "1x2x3" << QSize() << -1;
    QTest::newRow("centre") << "centre" << QSize() << int(SlideAnchor::Centre);
    // Names match regardless of case, and the spelling "center" is accepted too.
    QTest::newRow("center") << "Center" << QSize() << int(SlideAnchor::Centre);
    QTest::newRow("top") << "TOP" << QSize() << int(SlideAnchor::Top);
    QTest::newRow("bottom") << "bottom" << QSize() << int(SlideAnchor::Bottom);
    QTest::newRow("left") << "left" << QSize() << int(SlideAnchor::Left);
    QTest::newRow("right") << "right" << QSize() << int(SlideAnchor::Right);
    QTest::newRow("middle") << "middle" << QSize() << -1;
}

void SlidesTest::optionTexts()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(int, anchor);
    // A refused size becomes the invalid QSize that the data uses for "no size".
    QCOMPARE(slideSizeOfText(text).value_or(QSize()), size);
    const std::optional<SlideAnchor> named = slideAnchorNamed(text);
    // The anchor is compared as an int because the column holds -1 when no anchor is expected.
    QCOMPARE(named ? int(*named) : -1, anchor);
}

QTEST_GUILESS_MAIN(SlidesTest)
#include "tst_slides.moc"
