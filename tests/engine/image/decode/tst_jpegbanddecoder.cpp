/*
 * Tests PictureCutter's streamed JPEG path, which decodes a picture band by band instead of
 * holding it whole. Each cell it hands out must equal the same rectangle cut from decodePicture's
 * whole image. This is checked across sample layouts and sizes, cells asked out of order, broken
 * files, files cut short after loading, and a new picture loaded while a band is decoded ahead.
 * loadGrid sets the grid before each load. A non-JPEG file is shown to take the whole-picture path
 * instead.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/banddecoder.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/picturecutter.h"
#include "tests/support/errornumbers.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QTest>

using namespace pantilo;
using jpegfixture::Layout;

// Registers Layout as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(jpegfixture::Layout)

namespace {

// The grid is set before loadPicture, narrowed to qint16 as the setters take it.
void loadGrid(PictureCutter& cutter, const QString& path, int rows, int columns)
{
    cutter.setRows(qint16(rows));
    cutter.setColumns(qint16(columns));
    cutter.loadPicture(path);
}

// Offset of the first byte of entropy-coded data (just past the first scan header).
qsizetype scanDataStart(const QByteArray& bytes)
{
    // The scan header's two-byte big-endian length counts itself but not the marker, so the data
    // starts at sos + 2 + length; a marker at 600 with length 12 gives 614.
    const qsizetype sos = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    return sos + 2 + ((uchar(bytes[sos + 2]) << 8) | uchar(bytes[sos + 3]));
}

} // namespace

class JpegBandDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void streamedCells_equalWholePictureCells_data();
    void streamedCells_equalWholePictureCells();
    void cellsAskedOutOfOrder_stillEqualWholePictureCells();
    void brokenFile_raisesInvalidPictureAndKeepsThePreviousPicture_data();
    void brokenFile_raisesInvalidPictureAndKeepsThePreviousPicture();
    void fileCutShortAfterLoading_failsItsLaterCells();
    void bandDecodedAheadFails_onlyWhenItsCellsAreAskedFor();
    void newPictureWhileABandIsDecodedAhead_givesTheNewPicturesCells();
    void otherFormats_takeTheWholePicturePath();
};

void JpegBandDecoderTest::streamedCells_equalWholePictureCells_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("trailer"); // bytes after the end-of-image marker
    QTest::newRow("colour 2x3, sizes not multiples")
        << Layout::Colour420 << QSize(97, 61) << 2 << 3 << QByteArray();
    QTest::newRow("colour 10x10") << Layout::Colour420 << QSize(203, 157) << 10 << 10
                                  << QByteArray();
    QTest::newRow("colour one cell")
        << Layout::Colour420 << QSize(64, 48) << 1 << 1 << QByteArray();
    QTest::newRow("colour one column of 7")
        << Layout::Colour420 << QSize(50, 71) << 7 << 1 << QByteArray();
    QTest::newRow("colour full resolution")
        << Layout::Colour444 << QSize(90, 60) << 3 << 2 << QByteArray();
    QTest::newRow("gray 3x4") << Layout::Gray << QSize(121, 77) << 3 << 4 << QByteArray();
    QTest::newRow("cmyk 2x3") << Layout::Cmyk << QSize(99, 64) << 2 << 3 << QByteArray();
    QTest::newRow("progressive 4x5")
        << Layout::Progressive << QSize(150, 101) << 4 << 5 << QByteArray();
    QTest::newRow("progressive gray 2x2")
        << Layout::ProgressiveGray << QSize(66, 66) << 2 << 2 << QByteArray();
    QTest::newRow("restart markers 3x3")
        << Layout::Restarts << QSize(80, 80) << 3 << 3 << QByteArray();
    QTest::newRow("bytes after the end")
        << Layout::Colour420 << QSize(40, 30) << 2 << 2 << QByteArray("trailing junk");
}

void JpegBandDecoderTest::streamedCells_equalWholePictureCells()
{
    QFETCH(Layout, layout);
    QFETCH(QSize, size);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QByteArray, trailer);
    SandBox box;
    const QString path = box.path("photo.jpg");
    const QImage source = jpegfixture::detailedImage(size.width(), size.height());
    QVERIFY(jpegfixture::write(path, jpegfixture::encode(source, layout) + trailer));

    const QImage whole = decodePicture(path);
    PictureCutter cutter;
    loadGrid(cutter, path, rows, columns);
    // A null picture() shows the cutter chose the streamed path.
    QVERIFY(cutter.picture().isNull()); // streamed, not held whole
    QCOMPARE(cutter.pictureSize(), whole.size());
    for (int index = 0; index < rows * columns; ++index) {
        const QImage cell = cutter.cell(index);
        const QImage expected = whole.copy(cutter.cellRect(index, whole.size()));
        QCOMPARE(cell.format(), expected.format());
        QVERIFY2(cell == expected, qPrintable(QStringLiteral("cell %1").arg(index)));
    }
}

void JpegBandDecoderTest::cellsAskedOutOfOrder_stillEqualWholePictureCells()
{
    SandBox box;
    const QString path = box.path("photo.jpg");
    QVERIFY(!jpegfixture::writeDetailed(path, 70, 90).isEmpty());
    const QImage whole = decodePicture(path);
    PictureCutter cutter;
    loadGrid(cutter, path, 3, 2);
    // Back to an earlier band (restarts the decoder), the same band twice, a skipped band.
    QList<QImage> held;
    // With 3 × 2 cells, index / 2 is the band: 2, 0, 0, 0, 2, 1.
    for (int index : {5, 0, 1, 1, 4, 2}) {
        held << cutter.cell(index);
        QVERIFY(held.last() == whole.copy(cutter.cellRect(index, whole.size())));
    }
    // Cells held while later bands were decoded keep their pixels.
    QVERIFY(held.first() == whole.copy(cutter.cellRect(5, whole.size())));
}

void JpegBandDecoderTest::brokenFile_raisesInvalidPictureAndKeepsThePreviousPicture_data()
{
    const QByteArray good =
        jpegfixture::encode(jpegfixture::detailedImage(64, 64), Layout::Colour420);
    const qsizetype scan = scanDataStart(good);
    QByteArray unknownMarker = good;
    // Two bytes 40 bytes into the scan data are overwritten with the row's unknown marker.
    unknownMarker[scan + 40] = char(0xFF);
    unknownMarker[scan + 41] = char(0x0D);
    // The file ends 20 bytes before the scan data starts, so the last segment's declared length
    // runs past the end.
    QByteArray lengthPastEnd = good.left(scanDataStart(good) - 20);
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut in the scan") << good.left(good.size() / 2);
    QTest::newRow("cut before the end marker") << good.left(good.size() - 2);
    QTest::newRow("cut in the header") << good.left(300);
    QTest::newRow("start marker only") << QByteArray("\xFF\xD8\xFF", 3);
    QTest::newRow("unknown marker in the scan") << unknownMarker;
    QTest::newRow("segment longer than the file") << lengthPastEnd;
    QTest::newRow("progressive cut short")
        << jpegfixture::encode(jpegfixture::detailedImage(64, 64), Layout::Progressive).left(900);
}

void JpegBandDecoderTest::brokenFile_raisesInvalidPictureAndKeepsThePreviousPicture()
{
    QFETCH(QByteArray, content);
    SandBox box;
    const QString previous = box.path("previous.jpg");
    QVERIFY(!jpegfixture::writeDetailed(previous, 40, 20, Layout::Gray).isEmpty());
    const QString broken = box.path("broken.jpg");
    QVERIFY(jpegfixture::write(broken, content));
    PictureCutter cutter;
    // The previous picture is 40 × 20 gray on a 2 × 2 grid. After the failed load it must still be
    // in place, with cell 3 the bottom-right 20 × 10 at (20, 10).
    loadGrid(cutter, previous, 2, 2);

    QCOMPARE(errorNumberOf([&] { cutter.loadPicture(broken); }), int(InvalidPicture));
    QCOMPARE(cutter.pictureSize(), QSize(40, 20));
    QVERIFY(cutter.cell(3) == decodePicture(previous).copy(20, 10, 20, 10));
}

void JpegBandDecoderTest::fileCutShortAfterLoading_failsItsLaterCells()
{
    SandBox box;
    const QString path = box.path("photo.jpg");
    const QByteArray bytes = jpegfixture::writeDetailed(path, 300, 300, Layout::Colour420, 95);
    QVERIFY(bytes.size() > 32 * 1024); // far more than the decoder reads ahead
    PictureCutter cutter;
    // Two bands of 150 rows each; loading reads only the header and the start of the data before
    // the file is cut to 1000 bytes.
    loadGrid(cutter, path, 2, 1);
    QVERIFY(QFile::resize(path, 1000));

    QCOMPARE(errorNumberOf([&] { cutter.cell(1); }), int(InvalidPicture));
    // The failure sticks: once pictureFailed is set, even the first band's cell 0 raises
    // InvalidPicture.
    QVERIFY(cutter.pictureFailed());
    QCOMPARE(errorNumberOf([&] { cutter.cell(0); }), int(InvalidPicture));
}

void JpegBandDecoderTest::bandDecodedAheadFails_onlyWhenItsCellsAreAskedFor()
{
    SandBox box;
    const QString path = box.path("photo.jpg");
    const QByteArray bytes = jpegfixture::writeDetailed(path, 400, 600, Layout::Colour420, 95);
    QVERIFY(bytes.size() > 100 * 1024); // the cut below leaves the decoder's read-ahead whole
    const QImage whole = decodePicture(path);
    PictureCutter cutter;
    // 600 rows in 3 bands of 200 rows each; cells 0–3 lie in the first two bands, which the 90 %
    // cut leaves whole.
    loadGrid(cutter, path, 3, 2);
    // The first two bands stay whole; the third breaks off in its middle. Each band is
    // decoded ahead while the cells of the one above it are handed out.
    QVERIFY(QFile::resize(path, bytes.size() * 9 / 10));

    for (int index = 0; index < 4; ++index) {
        QVERIFY(cutter.cell(index) == whole.copy(cutter.cellRect(index, whole.size())));
        QVERIFY(!cutter.pictureFailed());
    }
    QCOMPARE(errorNumberOf([&] { cutter.cell(4); }), int(InvalidPicture));
    QVERIFY(cutter.pictureFailed());
    // Cell 2 was handed out before the failure, but once the picture has failed it raises
    // InvalidPicture too.
    QCOMPARE(errorNumberOf([&] { cutter.cell(2); }), int(InvalidPicture));
}

void JpegBandDecoderTest::newPictureWhileABandIsDecodedAhead_givesTheNewPicturesCells()
{
    SandBox box;
    const QString first = box.path("first.jpg");
    const QString second = box.path("second.jpg");
    QVERIFY(!jpegfixture::writeDetailed(first, 600, 800).isEmpty());
    QVERIFY(!jpegfixture::writeDetailed(second, 90, 120, Layout::Gray).isEmpty());
    const QImage secondWhole = decodePicture(second);
    {
        PictureCutter cutter;
        loadGrid(cutter, first, 4, 1);
        cutter.cell(0); // the second band is now being decoded ahead
        // Loading the second picture must discard the first picture's band decoded ahead. Its 120
        // rows on a 4 × 1 grid give 30-row cells at index × 30.
        cutter.loadPicture(second);
        for (int index = 0; index < 4; ++index)
            QVERIFY(cutter.cell(index) == secondWhole.copy(0, index * 30, 90, 30));
        // Loading the first picture again and asking for cell 0 leaves a band decoded ahead, so
        // the destructor runs with the worker busy.
        cutter.loadPicture(first);
        cutter.cell(0);
    } // destroyed while the band below is decoded ahead: stops and joins the worker
}

void JpegBandDecoderTest::otherFormats_takeTheWholePicturePath()
{
    SandBox box;
    const QString webp = box.path("picture.webp");
    QVERIFY(gradientImage(30, 20).save(webp, "WEBP", 100)); // lossless
    PictureCutter cutter;
    // With no grid set, cell 0 must be the whole 30 × 20 picture, and picture() holds it whole.
    cutter.loadPicture(webp);
    QCOMPARE(cutter.picture().size(), QSize(30, 20));
    QVERIFY(!cutter.pictureFailed());
    QVERIFY(cutter.cell(0) == gradientImage(30, 20));
}

QTEST_GUILESS_MAIN(JpegBandDecoderTest)
#include "tst_jpegbanddecoder.moc"
