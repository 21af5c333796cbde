/*
 * Checks decodePreview and jpegScaleEighths. It covers the JPEG decode scale chosen in eighths, a
 * 100-megapixel JPEG decoded at an eighth into a small picture, and colour and alpha after
 * reduction. It also covers orientation tags turned as QImageReader's auto-transform turns them,
 * other formats and JPEG colour layouts reduced to the bound, and the RuntimeError numbers for
 * unreadable files. The helpers build flat-quarter pictures, JPEG bytes and forged headers, and
 * compare colours with a tolerance. All test functions share one SandBox member, so file names
 * carry row values wherever rows would otherwise write the same file.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/previewdecoder.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include <vector>

using namespace pantilo;
using jpegfixture::OrientationEntry;

Q_DECLARE_METATYPE(jpegfixture::OrientationEntry)

namespace {

// Four flat quarters (red, green / blue, white), so that a turn or a mirror is told by
// the colour in each corner and survives JPEG and scaling.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // For an odd width or height the right and bottom quarters take the extra pixel, so the four
    // fills cover the whole image.
    const int w = width / 2;
    const int h = height / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(w, 0, width - w, h, QColor(30, 200, 30));
    painter.fillRect(0, h, w, height - h, QColor(30, 30, 220));
    painter.fillRect(w, h, width - w, height - h, QColor(240, 240, 240));
    return image;
}

QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A high quality keeps each flat quarter near its painted colour after compression.
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// The JPEG file with its frame header claiming another size; the data stays that of the
// real picture.
QByteArray withClaimedSize(QByteArray jpeg, int width, int height)
{
    // Finds the first frame-header marker; a file without one gives empty bytes.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    // After the two marker bytes come a two-byte length and a one-byte precision, so offsets 5–6
    // hold the height and 7–8 the width, high byte first.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// A width × height baseline JPEG file written from one row repeated: a 100-megapixel file
// is made in about a second and stays small.
bool writeRepeatedRowJpeg(const QString& path, int width, int height)
{
    // Three equal bytes per pixel make the row a gray ramp.
    std::vector<uchar> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) { // dark at the left, bright at the right
        // For width 10000, x = 0 gives 0 and x = 9999 gives 9999·255/9999 = 255.
        const auto level = uchar(x * 255 / (width - 1));
        row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = level;
    }
    jpegfixture::Compression settings;
    settings.width = width;
    settings.height = height;
    settings.quality = 75;
    // The callback ignores the row number and returns the same buffer for every row, so only one
    // row is ever held.
    return jpegfixture::compressToFile(path, settings, [&](int) { return row.data(); });
}

// Only the three colour channels are compared, each within the tolerance; alpha is checked by the
// callers.
bool closeTo(QRgb actual, QRgb expected, int tolerance = 40)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// The colour at the middle of each quarter of the picture: top left, top right, bottom
// left, bottom right.
QList<QRgb> quarterColours(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    // Sampling at the quarter points keeps each sample away from the borders that compression and
    // scaling blur.
    return {image.pixel(w / 4, h / 4), image.pixel(3 * w / 4, h / 4), image.pixel(w / 4, 3 * h / 4),
            image.pixel(3 * w / 4, 3 * h / 4)};
}

// Returns the number of the RuntimeError that decodePreview raises, or 0 when the file decodes
// without one; other exceptions pass through.
int errorNumberOf(const QString& path)
{
    try {
        decodePreview(path, QSize(100, 100));
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

} // namespace

class PreviewDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void scale_isTheSmallestThatCoversTheFit_data();
    void scale_isTheSmallestThatCoversTheFit();
    void hundredMegapixelJpeg_decodesAtAnEighthWithinAFewMegabytes();
    void reducedJpeg_keepsColoursAndOpaquePixels();
    void orientationTag_turnsThePictureAsTheReaderDoes_data();
    void orientationTag_turnsThePictureAsTheReaderDoes();
    void otherFormatsAndColourSpaces_areReducedToTheBound_data();
    void otherFormatsAndColourSpaces_areReducedToTheBound();
    void unreadableFiles_raiseTheRunsErrors_data();
    void unreadableFiles_raiseTheRunsErrors();

private:
    SandBox m_box;
};

void PreviewDecoderTest::scale_isTheSmallestThatCoversTheFit_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<int>("eighths");
    // The expected eighths value is the least n for which the stored size times n/8 covers the
    // size fitted in the bound. For example, 6000 × 4000 fits as 1280 × 853; one eighth gives 750
    // × 500 and two give 1500 × 1000, hence 2.
    const QSize bound(1280, 1024);
    QTest::newRow("fits already") << QSize(800, 600) << bound << 8;
    QTest::newRow("a little larger than the bound") << QSize(1300, 1000) << bound << 8;
    QTest::newRow("twice the bound") << QSize(2560, 2048) << bound << 4;
    QTest::newRow("24 MP, an eighth too small") << QSize(6000, 4000) << bound << 2;
    QTest::newRow("100 MP") << QSize(11548, 8661) << bound << 1;
    QTest::newRow("tall") << QSize(4000, 12000) << bound << 1;
    // 10239/8 is 1279.875; rounded up it reaches 1280, the fitted width, so one eighth is enough.
    QTest::newRow("odd sizes round up") << QSize(10239, 10) << bound << 1;
}

void PreviewDecoderTest::scale_isTheSmallestThatCoversTheFit()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, bound);
    QFETCH(int, eighths);
    QCOMPARE(jpegScaleEighths(stored, bound), eighths);
}

void PreviewDecoderTest::hundredMegapixelJpeg_decodesAtAnEighthWithinAFewMegabytes()
{
    const QString path = m_box.path(QStringLiteral("huge.jpg"));
    QVERIFY(writeRepeatedRowJpeg(path, 10000, 10000));
    const QSize bound(1280, 1024);
    // The 1250 × 1250 decode is then fitted into 1280 × 1024, giving the 1024 × 1024 checked
    // below.
    QCOMPARE(jpegScaleEighths(QSize(10000, 10000), bound), 1); // 1250 × 1250 decoded

    const PreviewPicture preview = decodePreview(path, bound);

    QCOMPARE(preview.fullSize, QSize(10000, 10000));
    QCOMPARE(preview.image.size(), QSize(1024, 1024));
    // At 1024 × 1024, four bytes a pixel come to exactly 4 MiB, inside the 5 MiB limit.
    QVERIFY2(preview.image.sizeInBytes() <= 5 * 1024 * 1024,
             qPrintable(QString::number(preview.image.sizeInBytes())));
    // Columns 10 and 1013 lie near the dark left and bright right ends of the ramp.
    QVERIFY(qGray(preview.image.pixel(10, 500)) < 20);
    QVERIFY(qGray(preview.image.pixel(1013, 500)) > 235);
}

void PreviewDecoderTest::reducedJpeg_keepsColoursAndOpaquePixels()
{
    const QString path = m_box.path(QStringLiteral("quarters.jpg"));
    QVERIFY(jpegfixture::write(path, jpegBytes(quarters(1024, 512))));

    const PreviewPicture preview = decodePreview(path, QSize(128, 128));

    // 1024 × 512 fitted into 128 × 128 keeps its 2:1 ratio, giving 128 × 64.
    QCOMPARE(preview.image.size(), QSize(128, 64));
    QCOMPARE(preview.fullSize, QSize(1024, 512));
    const QList<QRgb> colours = quarterColours(preview.image);
    const QList<QRgb> expected = quarterColours(quarters(128, 64));
    for (int quarter = 0; quarter < 4; ++quarter) {
        QVERIFY2(closeTo(colours[quarter], expected[quarter]),
                 qPrintable(QString::number(quarter)));
        // JPEG has no alpha, so every decoded pixel must come back opaque.
        QCOMPARE(qAlpha(colours[quarter]), 255);
    }
}

void PreviewDecoderTest::orientationTag_turnsThePictureAsTheReaderDoes_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<OrientationEntry>("entry");
    // Each of the eight orientation values runs once at full size and once reduced.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("orientation %d", orientation)
            << orientation << false << OrientationEntry::ShortLittle;
        QTest::addRow("orientation %d, reduced", orientation)
            << orientation << true << OrientationEntry::ShortLittle;
    }
    // Stored as LONG, as some cameras write it.
    QTest::newRow("orientation 6, LONG big-endian") << 6 << false << OrientationEntry::LongBig;
    QTest::newRow("orientation 8, LONG big-endian, reduced")
        << 8 << true << OrientationEntry::LongBig;
    QTest::newRow("orientation 5, LONG little-endian")
        << 5 << false << OrientationEntry::LongLittle;
}

void PreviewDecoderTest::orientationTag_turnsThePictureAsTheReaderDoes()
{
    QFETCH(int, orientation);
    QFETCH(bool, reduced);
    QFETCH(OrientationEntry, entry);
    // 256 × 128 is wider than tall, so an orientation that turns the picture a quarter shows as a
    // 128 × 256 reference.
    const QByteArray plain = jpegBytes(quarters(256, 128));
    const QString path =
        m_box.path(QStringLiteral("turned%1-%2.jpg").arg(orientation).arg(int(entry)));
    QVERIFY(
        jpegfixture::write(path, jpegfixture::withOrientation(plain, quint16(orientation), entry)));
    // What the image reader shows for the tag as the standard stores it.
    const QString reference = m_box.path(QStringLiteral("reference%1.jpg").arg(orientation));
    QVERIFY(
        jpegfixture::write(reference, jpegfixture::withOrientation(plain, quint16(orientation))));
    QImageReader reader(reference);
    reader.setAutoTransform(true);
    const QImage seen = reader.read();
    QVERIFY(!seen.isNull());

    // The 64 × 64 bound forces a reduction; 1000 × 1000 exceeds the reference, so nothing is
    // reduced.
    const QSize bound = reduced ? QSize(64, 64) : QSize(1000, 1000);
    const PreviewPicture preview = decodePreview(path, bound);

    QCOMPARE(preview.fullSize, seen.size());
    // boundedTo keeps the bound within the reference, so the expected size is never enlarged; a
    // 128 × 256 reference under 64 × 64 expects 32 × 64.
    QCOMPARE(preview.image.size(),
             seen.size().scaled(bound.boundedTo(seen.size()), Qt::KeepAspectRatio));
    const QList<QRgb> colours = quarterColours(preview.image);
    const QList<QRgb> expected = quarterColours(seen);
    for (int quarter = 0; quarter < 4; ++quarter)
        QVERIFY2(closeTo(colours[quarter], expected[quarter]),
                 qPrintable(QString::number(quarter)));
}

void PreviewDecoderTest::otherFormatsAndColourSpaces_areReducedToTheBound_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage picture = quarters(600, 400);
    // An encoder Qt lacks leaves the bytes empty, which the test's first check reports.
    const auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return bytes;
    };
    QTest::newRow("PNG") << "a.png" << encoded("PNG");
    QTest::newRow("BMP") << "a.bmp" << encoded("BMP");
    QTest::newRow("TIFF") << "a.tif" << encoded("TIFF");
    QTest::newRow("WebP") << "a.webp" << encoded("WEBP");
    QTest::newRow("gray JPEG") << "gray.jpg"
                               << jpegfixture::encode(picture, jpegfixture::Layout::Gray);
    QTest::newRow("CMYK JPEG") << "cmyk.jpg"
                               << jpegfixture::encode(picture, jpegfixture::Layout::Cmyk);
    QTest::newRow("progressive JPEG")
        << "progressive.jpg" << jpegfixture::encode(picture, jpegfixture::Layout::Progressive);
}

void PreviewDecoderTest::otherFormatsAndColourSpaces_areReducedToTheBound()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    m_box.writeFile(name, bytes);

    const PreviewPicture preview = decodePreview(m_box.path(name), QSize(150, 150));

    // 600 × 400 fitted into 150 × 150 gives 150 × 100, whatever the container or colour layout.
    QCOMPARE(preview.fullSize, QSize(600, 400));
    QCOMPARE(preview.image.size(), QSize(150, 100));
}

void PreviewDecoderTest::unreadableFiles_raiseTheRunsErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty name: nothing written
    QTest::addColumn<int>("number");
    const QByteArray jpeg = jpegBytes(quarters(64, 64));
    // A null byte array writes no file, so the path stays missing.
    QTest::newRow("missing file") << "missing.jpg" << QByteArray() << int(FileNotFound);
    QTest::newRow("folder") << "folder/" << QByteArray() << int(InvalidPicture);
    // QByteArray("") is empty but not null, so this row does write a zero-byte file.
    QTest::newRow("empty file") << "empty.jpg" << QByteArray("") << int(InvalidPicture);
    QTest::newRow("no picture") << "text.png" << QByteArray("not a picture") << int(InvalidPicture);
    QTest::newRow("JPEG cut short")
        << "short.jpg" << jpeg.left(jpeg.size() / 2) << int(InvalidPicture);
    // The header claims 60000 × 60000 while the data stays 64 × 64, and the decode is expected to
    // fail as an invalid picture.
    QTest::newRow("small JPEG claiming 60000 × 60000")
        << "bomb.jpg" << withClaimedSize(jpeg, 60000, 60000) << int(InvalidPicture);
    QTest::newRow("JPEG start, then junk")
        << "junk.jpg" << QByteArray("\xFF\xD8\xFF\xE0junk", 8) << int(InvalidPicture);
}

void PreviewDecoderTest::unreadableFiles_raiseTheRunsErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, number);
    // A name ending in a slash becomes a folder; otherwise a non-null byte array is written as the
    // file.
    if (name.endsWith(u'/'))
        m_box.fill({name});
    else if (!bytes.isNull())
        m_box.writeFile(name, bytes);
    QCOMPARE(errorNumberOf(m_box.path(name)), number);
}

QTEST_GUILESS_MAIN(PreviewDecoderTest)
#include "tst_previewdecoder.moc"
