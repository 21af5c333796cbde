/*
 * Checks the TIFF row source behind PictureCutter. For RGB, gray and CMYK files in strips or tiles
 * under several compressions, streamed cells must equal a reference picture. Alpha, planar and
 * 16-bit gray files get no row source and are loaded whole. The ICC profile and resolution come
 * from the file, a damaged strip fails only the cell that needs it, and a stop request ends strip
 * decoding. Reference pictures come from QImageReader, or for CMYK from the fixture's stored inks.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/tiffrowsource.h"
#include "engine/image/picturecutter.h"
#include "engine/platform/stopnow.h"
#include "tests/support/sandbox.h"
#include "tests/support/tifffixtures.h"

#include <QColorSpace>
#include <QImageReader>
#include <QTest>

#include <cmath>

using namespace pantilo;
using tifffixture::Kind;
using tifffixture::Layout;

Q_DECLARE_METATYPE(tifffixture::Layout)

namespace {

// The picture as the image reader decodes it whole, in the streamed rows' layout.
QImage readerPicture(const QString& path)
{
    QImageReader reader(path);
    QImage picture = reader.read();
    // Gray8 is kept as it is and anything else becomes RGB32, so cells can be compared with ==
    // including their format.
    return picture.format() == QImage::Format_Grayscale8
               ? picture
               : picture.convertToFormat(QImage::Format_RGB32);
}

// A CMYK fixture's picture as the reference decoders give it: each colour scaled by what the
// black leaves, rounded to the nearest level (the image reader truncates).
QImage inkedPicture(const QSize& size, const Layout& layout)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const std::vector<uchar> row = tifffixture::storedRow(size.width(), y, layout);
        for (int x = 0; x < size.width(); ++x) {
            const uchar* inks = row.data() + 4 * x;
            const auto level = [&](int ink) {
                // inks[3] is the black. With ink 100 and black 50: 155 · 205 / 255 = 124.6,
                // rounded to 125, where truncation gives 124.
                return int(std::lround((255 - inks[ink]) * (255 - inks[3]) / 255.0));
            };
            picture.setPixel(x, y, qRgb(level(0), level(1), level(2)));
        }
    }
    return picture;
}

Layout layoutOf(Kind kind, int compression, int rowsPerStrip)
{
    Layout layout;
    layout.kind = kind;
    layout.compression = compression;
    layout.rowsPerStrip = rowsPerStrip;
    return layout;
}

} // namespace

class TiffRowSourceTest : public QObject {
    Q_OBJECT
private slots:
    void streamedCells_equalTheImageReadersPicture_data();
    void streamedCells_equalTheImageReadersPicture();
    void otherKinds_takeTheWholePicturePath_data();
    void otherKinds_takeTheWholePicturePath();
    void profileAndResolution_areTheFiles();
    void damagedStrip_failsTheCellsBelowIt();
    void stopRequest_endsTheStripsDecoding();
};

void TiffRowSourceTest::streamedCells_equalTheImageReadersPicture_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // A rowsPerStrip of 0 gives tiles; 1000 exceeds every height here, giving one strip.
    QTest::newRow("rgb deflate strips 3x4")
        << layoutOf(Kind::Rgb, COMPRESSION_ADOBE_DEFLATE, 16) << QSize(101, 77) << 3 << 4;
    QTest::newRow("rgb lzw one strip 2x2")
        << layoutOf(Kind::Rgb, COMPRESSION_LZW, 1000) << QSize(64, 90) << 2 << 2;
    QTest::newRow("rgb uncompressed one strip 5x1")
        << layoutOf(Kind::Rgb, COMPRESSION_NONE, 1000) << QSize(33, 150) << 5 << 1;
    QTest::newRow("rgb packbits tiles 3x3")
        << layoutOf(Kind::Rgb, COMPRESSION_PACKBITS, 0) << QSize(70, 53) << 3 << 3;
    QTest::newRow("gray deflate strips 2x3")
        << layoutOf(Kind::Gray, COMPRESSION_ADOBE_DEFLATE, 7) << QSize(59, 61) << 2 << 3;
    QTest::newRow("gray tiles 4x2")
        << layoutOf(Kind::Gray, COMPRESSION_NONE, 0) << QSize(48, 80) << 4 << 2;
    QTest::newRow("cmyk lzw strips 2x2")
        << layoutOf(Kind::Cmyk, COMPRESSION_LZW, 8) << QSize(45, 38) << 2 << 2;
    QTest::newRow("cmyk tiles 3x2")
        << layoutOf(Kind::Cmyk, COMPRESSION_ADOBE_DEFLATE, 0) << QSize(50, 50) << 3 << 2;
}

void TiffRowSourceTest::streamedCells_equalTheImageReadersPicture()
{
    QFETCH(Layout, layout);
    QFETCH(QSize, size);
    QFETCH(int, rows);
    QFETCH(int, columns);
    SandBox box;
    const QString path = box.path("scan.tif");
    QVERIFY(tifffixture::write(path, size.width(), size.height(), layout));

    // A non-null source shows these layouts take the streaming path.
    QVERIFY(openRowSource(path) != nullptr);
    // CMYK uses the computed reference because the image reader's truncation can differ by one
    // level.
    const QImage whole =
        layout.kind == Kind::Cmyk ? inkedPicture(size, layout) : readerPicture(path);
    QCOMPARE(whole.size(), size);
    PictureCutter cutter;
    cutter.setRows(qint16(rows));
    cutter.setColumns(qint16(columns));
    cutter.loadPicture(path);
    QVERIFY(cutter.picture().isNull()); // streamed, not held whole
    // Backwards too: a band above the rows read starts the strips over.
    for (int index = rows * columns - 1; index >= 0; --index) {
        const QImage cell = cutter.cell(index);
        QVERIFY2(cell == whole.copy(cutter.cellRect(index, size)),
                 qPrintable(QStringLiteral("cell %1").arg(index)));
    }
}

void TiffRowSourceTest::otherKinds_takeTheWholePicturePath_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::newRow("rgb with alpha") << layoutOf(Kind::Rgba, COMPRESSION_LZW, 8);
    QTest::newRow("rgb in planes") << layoutOf(Kind::RgbPlanes, COMPRESSION_NONE, 8);
    QTest::newRow("16-bit gray") << layoutOf(Kind::Gray16, COMPRESSION_NONE, 8);
}

void TiffRowSourceTest::otherKinds_takeTheWholePicturePath()
{
    QFETCH(Layout, layout);
    SandBox box;
    const QString path = box.path("scan.tif");
    QVERIFY(tifffixture::write(path, 30, 20, layout));
    // These kinds have no row source, so the cutter holds the decoded picture and picture() is not
    // null.
    QVERIFY(openRowSource(path) == nullptr);
    PictureCutter cutter;
    cutter.loadPicture(path);
    QCOMPARE(cutter.picture().size(), QSize(30, 20));
}

void TiffRowSourceTest::profileAndResolution_areTheFiles()
{
    SandBox box;
    const QString path = box.path("scan.tif");
    const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QVERIFY(tifffixture::write(path, 40, 30, Layout(), profile));
    const std::unique_ptr<RowSource> source = openRowSource(path);
    QVERIFY(source);
    const QImage whole = QImageReader(path).read();
    QCOMPARE(source->iccProfile(), profile);
    // The source's resolution must match what the image reader reports for the same file.
    QCOMPARE(source->dotsPerMeter(), QSize(whole.dotsPerMeterX(), whole.dotsPerMeterY()));
}

void TiffRowSourceTest::damagedStrip_failsTheCellsBelowIt()
{
    SandBox box;
    const QString path = box.path("scan.tif");
    // 64 rows in strips of 16 give four strips; with four rows of cells, cell 3 covers rows 48–63,
    // the last strip.
    QVERIFY(tifffixture::write(path, 64, 64, layoutOf(Kind::Rgb, COMPRESSION_ADOBE_DEFLATE, 16)));
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    QVERIFY(tiff);
    const uint64_t* offsets = nullptr;
    QVERIFY(TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets));
    // offsets[3] is the file position of the last strip's data.
    const qint64 lastStrip = qint64(offsets[3]);
    TIFFClose(tiff);
    const QImage whole = readerPicture(path);
    PictureCutter cutter;
    cutter.setRows(4);
    // The cutter loads before the file is damaged, and cell 3 is still expected to see the damage,
    // so strip data is read when a cell is cut.
    cutter.loadPicture(path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(lastStrip));
    file.write(QByteArray(16, char(0xFF))); // no deflate stream starts so
    file.close();
    // Cell 0 needs only the first strip, which is intact.
    QVERIFY(cutter.cell(0) == whole.copy(0, 0, 64, 16));
    try {
        cutter.cell(3);
        QFAIL("the damaged strip gave a cell");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPicture));
    }
}

void TiffRowSourceTest::stopRequest_endsTheStripsDecoding()
{
    SandBox box;
    const QString path = box.path("scan.tif");
    QVERIFY(
        tifffixture::write(path, 300, 200, layoutOf(Kind::Rgb, COMPRESSION_ADOBE_DEFLATE, 200)));
    PictureCutter cutter;
    cutter.loadPicture(path);
    // Clearing first gives a known flag state before the request.
    clearStopNow();
    requestStopNow();
    bool stopped = false;
    try {
        cutter.cell(0);
    } catch (const DecodingStopped&) {
        stopped = true;
    }
    // The flag is cleared before the check so that a failing QVERIFY cannot leave it set for later
    // tests.
    clearStopNow();
    QVERIFY(stopped);
    // A later load starts afresh.
    cutter.loadPicture(path);
    // With the default grid, cell 0 is compared with the whole picture.
    QVERIFY(cutter.cell(0) == readerPicture(path));
}

QTEST_GUILESS_MAIN(TiffRowSourceTest)
#include "tst_tiffrowsource.moc"
