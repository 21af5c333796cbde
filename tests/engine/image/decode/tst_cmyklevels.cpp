/*
 * Checks that CMYK JPEG and TIFF pictures turn into RGB levels rounded to nearest, both in the
 * streamed cells of a two-row cut and in the whole decoded picture. Each data row writes a flat 16
 * × 16 file of one ink combination and names the RGB every pixel must give.
 */
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/picturecutter.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"
#include "tests/support/tifffixtures.h"

#include <QTest>

#include <array>

using namespace pantilo;

namespace {

using Inks = std::array<uchar, 4>; // cyan, magenta, yellow, black: 0 none, 255 full

// A flat CMYK JPEG as Adobe writes it (samples inverted); at quality 100 a flat block
// decodes to its very samples.
QByteArray inkedJpeg(const Inks& inks)
{
    jpegfixture::Compression settings;
    settings.width = 16;
    settings.height = 16;
    settings.space = JCS_CMYK;
    settings.quality = 100;
    // One row of 16 pixels with four inverted samples each, handed back for every scanline.
    std::vector<uchar> row;
    for (int x = 0; x < settings.width; ++x)
        for (uchar ink : inks)
            row.push_back(uchar(255 - ink));
    return jpegfixture::compressToMemory(settings, [&](int) { return row.data(); });
}

bool writeInkedTiff(const QString& path, const Inks& inks)
{
    tifffixture::Layout layout;
    layout.kind = tifffixture::Kind::Cmyk;
    layout.compression = COMPRESSION_NONE;
    // The TIFF takes the inks as they are, unlike the JPEG's inverted samples.
    layout.everyPixel.assign(inks.begin(), inks.end());
    return tifffixture::write(path, 16, 16, layout);
}

} // namespace

// Lets Inks travel through QTest columns and QFETCH.
Q_DECLARE_METATYPE(Inks)

class CmykLevelsTest : public QObject {
    Q_OBJECT
private slots:
    void cmykPictures_roundTheirLevelsAsTheReferencesDo_data();
    void cmykPictures_roundTheirLevelsAsTheReferencesDo();
};

void CmykLevelsTest::cmykPictures_roundTheirLevelsAsTheReferencesDo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Inks>("inks");
    QTest::addColumn<QRgb>("expected"); // (255 - ink) × (255 - black) / 255, rounded
    // Every colour: cyan 10 gives (255 - 10) × (255 - 20) / 255 = 225.78, so 226; magenta 100
    // gives 142.84, so 143; yellow 200 gives 50.69, so 51.
    const struct {
        const char* tag;
        Inks inks;
        QRgb expected;
    } cases[] = {
        {"past a half rounds up", {55, 55, 55, 55}, qRgb(157, 157, 157)},     // 156.86
        {"below a half rounds down", {155, 155, 155, 155}, qRgb(39, 39, 39)}, // 39.22
        {"every colour its own", {10, 100, 200, 20}, qRgb(226, 143, 51)},
        {"no ink is white", {0, 0, 0, 0}, qRgb(255, 255, 255)},
        {"full black", {30, 60, 90, 255}, qRgb(0, 0, 0)},
    };
    // Each case runs once for each format, ten rows in all.
    for (const char* name : {"photo.jpg", "scan.tif"})
        for (const auto& row : cases)
            QTest::addRow("%s, %s", name, row.tag)
                << QString::fromLatin1(name) << row.inks << row.expected;
}

void CmykLevelsTest::cmykPictures_roundTheirLevelsAsTheReferencesDo()
{
    QFETCH(QString, name);
    QFETCH(Inks, inks);
    QFETCH(QRgb, expected);
    SandBox box;
    const QString path = box.path(name);
    if (name.endsWith(QLatin1String(".jpg")))
        QVERIFY(jpegfixture::write(path, inkedJpeg(inks)));
    else
        QVERIFY(writeInkedTiff(path, inks));

    PictureCutter cutter;
    // Two rows cut the 16 × 16 picture into halves of 8 rows; cell 1 is the lower half, and any of
    // its pixels shows the flat level.
    cutter.setRows(2);
    cutter.loadPicture(path); // streamed
    // A null picture shows the cutter streamed rows instead of holding the whole picture.
    QVERIFY(cutter.picture().isNull());
    QCOMPARE(cutter.cell(1).pixel(7, 3), expected);
    // The whole-picture path (preview, slides, posters) gives the same levels.
    const QImage whole = decodePicture(path);
    // Opposite corners check that the level holds across the whole picture.
    QCOMPARE(whole.pixel(0, 0), expected);
    QCOMPARE(whole.pixel(15, 15), expected);
}

QTEST_GUILESS_MAIN(CmykLevelsTest)
#include "tst_cmyklevels.moc"
