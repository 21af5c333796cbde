/*
 * Cuts generated JPEG and PNG sources with PictureCutter while the picture is streamed rather than
 * held whole, and checks each piece against what writeBmp or savePictureAsJpeg make of the same
 * cell copied from the fully decoded picture. The comparison is byte for byte, except for the
 * padding of 8-bit BMP rows, and both folders must end up with the same file names. Further tests
 * change settings within a row of cells, write into unwritable folders and compare the
 * RuntimeError both paths raise, and abandon a row. Others lower the open-file limit below the
 * grid width, ask for PNG pieces of a picture too big for memory, and load damaged PNGs, which
 * must fail at load time.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/encode/bmpwriter.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/picturecutter.h"
#include "engine/platform/memory.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <QScopeGuard>

#include <sys/resource.h>
#include <zlib.h>

using namespace pantilo;
using jpegfixture::Layout;

namespace {

// Kinds of source file that sourceFile builds; Jpeg420 is handled by its default case.
enum class Source {
    Jpeg420,
    Jpeg444,
    JpegGray,
    JpegCmyk,
    Progressive,
    Restarts,
    PngRgb,
    PngGray,
    PngWithExif
};

// The PNG with a camera's EXIF chunk after its header, orientation 6 included.
QByteArray withExifChunk(const QByteArray& png)
{
    const QByteArray exif("MM\0\x2A\0\0\0\x08"                 // big-endian TIFF header
                          "\0\x01"                             // one entry
                          "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" // Orientation 6
                          "\0\0\0\0",
                          26);
    // PNG chunk layout: big-endian length of the data alone, then type and data, then a CRC-32
    // over type and data; QDataStream writes big-endian by default.
    const QByteArray typeAndData = "eXIf" + exif;
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(exif.size());
    out.writeRawData(typeAndData.constData(), int(typeAndData.size()));
    out << quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                         uInt(typeAndData.size())));
    constexpr int headerEnd = 8 + 12 + 13; // signature, IHDR
    // 8 signature bytes, then the IHDR chunk's 12 bytes of length, type and CRC plus its 13 data
    // bytes, make 33, so the EXIF chunk lands right after IHDR and before the image data.
    return png.left(headerEnd) + chunk + png.mid(headerEnd);
}

// Every kind is built from the same detailed test image at the given size, so all kinds show the
// same scene.
QByteArray sourceFile(Source source, QSize size)
{
    const QImage picture = jpegfixture::detailedImage(size.width(), size.height());
    const auto png = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    switch (source) {
    case Source::Jpeg444:
        return jpegfixture::encode(picture, Layout::Colour444);
    case Source::JpegGray:
        return jpegfixture::encode(picture, Layout::Gray);
    case Source::JpegCmyk:
        return jpegfixture::encode(picture, Layout::Cmyk);
    case Source::Progressive:
        return jpegfixture::encode(picture, Layout::Progressive);
    case Source::Restarts:
        return jpegfixture::encode(picture, Layout::Restarts);
    case Source::PngRgb:
        return png(picture);
    case Source::PngGray:
        return png(picture.convertToFormat(QImage::Format_Grayscale8));
    case Source::PngWithExif:
        return withExifChunk(png(picture));
    // Jpeg420 ends up here.
    default:
        return jpegfixture::encode(picture, Layout::Colour420);
    }
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the writer of that format makes of the cell, as the whole-picture path writes it.
QByteArray wholePathPiece(const QImage& cell, PieceFormat format, quint8 quality,
                          const QString& path)
{
    // Any format other than Bmp goes to the JPEG writer; Png is not handled here.
    if (format == PieceFormat::Bmp)
        writeBmp(cell, path);
    else
        savePictureAsJpeg(cell, path, quality);
    // Bytes are read back from path, which callers may reuse for every cell.
    return fileBytes(path);
}

// The same file, but for the padding of 8-bit BMP rows, which the whole-picture path fills
// with whatever lies beside the cell in memory: same header, same pixels.
bool samePiece(const QString& path, const QByteArray& expected)
{
    const QByteArray bytes = fileBytes(path);
    if (bytes == expected)
        return true;
    // Byte 28 is the bits-per-pixel field; only 8-bit BMPs get the looser check.
    const bool eightBitBmp = bytes.startsWith("BM") && bytes.size() > 54 && bytes[28] == 8;
    // The 54 header bytes and the next 1024 (room for 256 four-byte palette entries) must match
    // exactly, and then the decoded images must be equal, which ignores the padding at the end of
    // each row.
    return eightBitBmp && bytes.size() == expected.size()
           && bytes.left(54 + 1024) == expected.left(54 + 1024)
           && QImage::fromData(bytes) == QImage::fromData(expected);
}

// Returns the RuntimeError the statement throws, or RuntimeError(0) when it throws none, so
// callers read number 0 as no error; exceptions of other types pass through.
RuntimeError raised(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const RuntimeError& error) {
        return error;
    }
    return RuntimeError(0);
}

// File names in name order, hidden and system ones included, so stray temporary files show up in
// the comparisons.
QStringList everyFile(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Lets both enums travel through QTest's data columns.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(PieceFormat)

// Pieces of a streamed picture are written a row of cells at a time, strip by strip; they
// are the very files the whole-picture path writes, and fail as it fails.
class StreamedPiecesTest : public QObject {
    Q_OBJECT
private slots:
    void streamedPieces_equalWholePicturePieces_data();
    void streamedPieces_equalWholePicturePieces();
    void settingsChangedWithinARow_writeThatPieceAsAsked_data();
    void settingsChangedWithinARow_writeThatPieceAsAsked();
    void unwritableFolder_eachPieceRaisesWhatTheWriterRaises_data();
    void unwritableFolder_eachPieceRaisesWhatTheWriterRaises();
    void rowLeftUnfinished_leavesNothingInTheFolder();
    void veryWideGrid_staysUnderTheOpenFileLimit();
    void pngPiecesOfAHugeStreamedPicture_areRefusedBeforeTheirBand();
    void damagedPng_isRefusedWhenLoaded();
};

void StreamedPiecesTest::streamedPieces_equalWholePicturePieces_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<PieceFormat>("format");
    // 203 × 157 divides evenly by none of the grid counts used here, so cells differ in size and
    // cut across JPEG blocks.
    const QSize odd(203, 157);
    const QSize tall(90, 450); // cells of many strips, the last one short
    QTest::newRow("jpeg 2x3 jpeg") << Source::Jpeg420 << odd << 2 << 3 << PieceFormat::Jpeg;
    QTest::newRow("jpeg 2x3 bmp") << Source::Jpeg420 << odd << 2 << 3 << PieceFormat::Bmp;
    QTest::newRow("jpeg 10x10 jpeg") << Source::Jpeg420 << odd << 10 << 10 << PieceFormat::Jpeg;
    QTest::newRow("jpeg tall 1x2 bmp") << Source::Jpeg420 << tall << 1 << 2 << PieceFormat::Bmp;
    QTest::newRow("jpeg tall 3x1 jpeg") << Source::Jpeg420 << tall << 3 << 1 << PieceFormat::Jpeg;
    QTest::newRow("full resolution 3x2 jpeg")
        << Source::Jpeg444 << odd << 3 << 2 << PieceFormat::Jpeg;
    QTest::newRow("gray 3x4 jpeg") << Source::JpegGray << odd << 3 << 4 << PieceFormat::Jpeg;
    QTest::newRow("gray 2x2 bmp, with palette")
        << Source::JpegGray << odd << 2 << 2 << PieceFormat::Bmp;
    QTest::newRow("cmyk 2x3 jpeg") << Source::JpegCmyk << odd << 2 << 3 << PieceFormat::Jpeg;
    QTest::newRow("progressive 4x5 bmp")
        << Source::Progressive << odd << 4 << 5 << PieceFormat::Bmp;
    QTest::newRow("restart markers 3x3 jpeg")
        << Source::Restarts << odd << 3 << 3 << PieceFormat::Jpeg;
    QTest::newRow("png 2x3 jpeg") << Source::PngRgb << odd << 2 << 3 << PieceFormat::Jpeg;
    QTest::newRow("png tall 1x2 bmp") << Source::PngRgb << tall << 1 << 2 << PieceFormat::Bmp;
    QTest::newRow("gray png 3x3 bmp") << Source::PngGray << odd << 3 << 3 << PieceFormat::Bmp;
    QTest::newRow("gray png 2x1 jpeg") << Source::PngGray << odd << 2 << 1 << PieceFormat::Jpeg;
    QTest::newRow("png with camera EXIF 2x3 jpeg")
        << Source::PngWithExif << odd << 2 << 3 << PieceFormat::Jpeg;
}

void StreamedPiecesTest::streamedPieces_equalWholePicturePieces()
{
    QFETCH(Source, source);
    QFETCH(QSize, size);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(PieceFormat, format);
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("streamed")) && QDir().mkpath(box.path("whole")));
    // Stored without an extension, so the cutter has to recognise the kind from the content.
    box.writeFile("source", sourceFile(source, size));
    // Reference picture decoded in full; each expected cell is copied from it.
    const QImage whole = decodePicture(box.path("source"));
    PictureCutter cutter;
    cutter.setRows(qint16(rows));
    cutter.setColumns(qint16(columns));
    cutter.loadPicture(box.path("source"));
    QVERIFY(cutter.picture().isNull()); // streamed

    for (int index = 0; index < rows * columns; ++index) {
        const QString name = QStringLiteral("/piece%1").arg(index);
        cutter.writeCell(index, box.path("streamed") + name, format, 85);
        // cellRect against the whole picture's size gives the rectangle the cutter cut for that
        // index.
        const QImage cell = whole.copy(cutter.cellRect(index, whole.size()));
        QVERIFY2(samePiece(box.path("streamed") + name,
                           wholePathPiece(cell, format, 85, box.path("whole") + name)),
                 qPrintable(name));
    }
    // Same names in both folders: the streamed path leaves no extra or temporary files behind.
    QCOMPARE(everyFile(box.path("streamed")), everyFile(box.path("whole")));
}

void StreamedPiecesTest::settingsChangedWithinARow_writeThatPieceAsAsked_data()
{
    QTest::addColumn<PieceFormat>("format");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("otherFolder");
    // Each row changes one setting for the middle cell of a three-column row: quality, folder or
    // format.
    QTest::newRow("quality") << PieceFormat::Jpeg << 40 << false;
    QTest::newRow("folder") << PieceFormat::Jpeg << 85 << true;
    QTest::newRow("format") << PieceFormat::Bmp << 0 << false;
}

void StreamedPiecesTest::settingsChangedWithinARow_writeThatPieceAsAsked()
{
    QFETCH(PieceFormat, format);
    QFETCH(int, quality);
    QFETCH(bool, otherFolder);
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")) && QDir().mkpath(box.path("other")));
    QVERIFY(QDir().mkpath(box.path("whole")));
    box.writeFile("source.jpg", sourceFile(Source::Jpeg420, QSize(150, 100)));
    const QImage whole = decodePicture(box.path("source.jpg"));
    PictureCutter cutter;
    cutter.setColumns(3);
    cutter.loadPicture(box.path("source.jpg"));

    // Cells 0–2 form the only row of cells and are written in order, the middle one with the row's
    // settings.
    cutter.writeCell(0, box.path("out/a"), PieceFormat::Jpeg, 85);
    const QString second = box.path(otherFolder ? "other/b" : "out/b");
    cutter.writeCell(1, second, format, quint8(quality));
    cutter.writeCell(2, box.path("out/c"), PieceFormat::Jpeg, 85);

    // Every reference goes to the same whole/piece path and is read back at once, so overwriting
    // it between calls does no harm.
    const auto expected = [&](int index, PieceFormat pieceFormat, int pieceQuality) {
        return wholePathPiece(whole.copy(cutter.cellRect(index, whole.size())), pieceFormat,
                              quint8(pieceQuality), box.path("whole/piece"));
    };
    QCOMPARE(fileBytes(box.path("out/a")), expected(0, PieceFormat::Jpeg, 85));
    QCOMPARE(fileBytes(second), expected(1, format, quality));
    QCOMPARE(fileBytes(box.path("out/c")), expected(2, PieceFormat::Jpeg, 85));
    // When the middle piece goes to other/, out/ holds only the two outer pieces.
    QCOMPARE(everyFile(box.path("out")).size(), otherFolder ? 2 : 3);
}

void StreamedPiecesTest::unwritableFolder_eachPieceRaisesWhatTheWriterRaises_data()
{
    QTest::addColumn<PieceFormat>("format");
    QTest::addColumn<QString>("folder"); // relative to the sand box
    QTest::newRow("jpeg, missing folder") << PieceFormat::Jpeg << "missing";
    QTest::newRow("bmp, missing folder") << PieceFormat::Bmp << "missing";
    QTest::newRow("jpeg, a file where the folder should be") << PieceFormat::Jpeg << "file";
    QTest::newRow("bmp, a file where the folder should be") << PieceFormat::Bmp << "file";
    QTest::newRow("bmp, a folder under /proc") << PieceFormat::Bmp << "/proc";
}

void StreamedPiecesTest::unwritableFolder_eachPieceRaisesWhatTheWriterRaises()
{
    QFETCH(PieceFormat, format);
    QFETCH(QString, folder);
    SandBox box;
    // A plain file called file stands where two rows expect a folder.
    box.writeFile("file", "not a folder");
    box.writeFile("source.jpg", sourceFile(Source::Jpeg420, QSize(120, 80)));
    // Absolute folders such as /proc are used as given; others are placed inside the sand box.
    const QString target = folder.startsWith(u'/') ? folder : box.path(folder);
    const QImage whole = decodePicture(box.path("source.jpg"));
    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(3);
    cutter.loadPicture(box.path("source.jpg"));

    for (int index = 0; index < 6; ++index) {
        const QString path = target + QStringLiteral("/piece%1").arg(index);
        // Both paths write to the same unwritable path, so their errors can be compared by number
        // and description.
        const RuntimeError streamed = raised([&] { cutter.writeCell(index, path, format, 85); });
        const RuntimeError expected = raised([&] {
            wholePathPiece(whole.copy(cutter.cellRect(index, whole.size())), format, 85, path);
        });
        // Guards against a row whose folder turned out writable: the whole-picture writer must
        // really fail.
        QVERIFY(expected.number() != 0);
        QCOMPARE(streamed.number(), expected.number());
        QCOMPARE(streamed.description(), expected.description());
        // A failed write leaves the picture itself usable, so each later cell of the loop is still
        // attempted.
        QVERIFY(!cutter.pictureFailed());
    }
}

void StreamedPiecesTest::rowLeftUnfinished_leavesNothingInTheFolder()
{
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    box.writeFile("source.jpg", sourceFile(Source::Jpeg420, QSize(120, 80)));
    box.writeFile("next.png", sourceFile(Source::PngRgb, QSize(30, 20)));
    {
        PictureCutter cutter;
        cutter.setColumns(4);
        cutter.loadPicture(box.path("source.jpg"));
        // Only cell 0 of the four-column row is asked for; the rest of its row is not yet in the
        // folder.
        cutter.writeCell(0, box.path("out/a.jpg"), PieceFormat::Jpeg, 85);
        QCOMPARE(everyFile(box.path("out")), QStringList{"a.jpg"});
        cutter.loadPicture(box.path("next.png")); // the rest of the row is dropped
        cutter.writeCell(0, box.path("out/b.bmp"), PieceFormat::Bmp, 0);
        QCOMPARE(everyFile(box.path("out")), (QStringList{"a.jpg", "b.bmp"}));
    } // destroyed with three pieces of the row written ahead
    // Destroying the cutter must neither name the pieces held ahead nor leave their files behind.
    QCOMPARE(everyFile(box.path("out")), (QStringList{"a.jpg", "b.bmp"}));
}

// Each piece written ahead holds a file open until it is named; a grid wider than the
// process may open files at once must still be written whole.
void StreamedPiecesTest::veryWideGrid_staysUnderTheOpenFileLimit()
{
    // The soft limit is lowered to 400 open files and the hard limit kept, so the original can be
    // set back; the scope guard does so on every exit, failed checks included.
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    const rlimit lowered{400, limit.rlim_max};
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &limit); });
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    // 600 × 16 with 600 columns gives 1-pixel-wide cells, all in a single row.
    box.writeFile("wide.jpg", sourceFile(Source::Jpeg420, QSize(600, 16)));
    PictureCutter cutter;
    cutter.setColumns(600);
    cutter.loadPicture(box.path("wide.jpg"));
    // One row holds more cells than the files the process may keep open at once.
    for (int index = 0; index < 600; ++index)
        cutter.writeCell(index, box.path(QStringLiteral("out/p%1.bmp").arg(index)),
                         PieceFormat::Bmp, 0);
    QCOMPARE(everyFile(box.path("out")).size(), 600);
}

// PNG pieces of a streamed picture are cut from bands as tall as a row of cells; a picture
// small enough to stream by strips can still have bands that no memory holds.
void StreamedPiecesTest::pngPiecesOfAHugeStreamedPicture_areRefusedBeforeTheirBand()
{
    constexpr int Side = 65000; // two bands of 65000 × 65000 32-bit pixels: 33.8 GB
    // 65000² = 4 225 000 000 pixels, × 4 bytes × 2 bands is 33.8 GB; the test runs only when
    // available memory is at most twice that, 67.6 GB.
    if (availableMemoryBytes() > 2 * 2 * 4 * qint64(Side) * Side)
        QSKIP("this machine could hold the bands");
    QImage colour(16, 16, QImage::Format_RGB32);
    colour.fill(qRgb(10, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A small real JPEG whose frame header is then patched to claim 65000 × 65000.
    QVERIFY(colour.save(&buffer, "JPEG"));
    // FF C0 is the baseline start-of-frame marker; a 2-byte length and a 1-byte precision follow
    // it, so the height sits at offset 5 and the width at 7, both big-endian.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    QVERIFY(frame > 0);
    char side[2];
    qToBigEndian(quint16(Side), side);
    jpeg.replace(frame + 5, 2, side, 2).replace(frame + 7, 2, side, 2);
    // a bit of data for every block of three full components, so that the picture is not
    // judged too short for its size
    jpeg.insert(jpeg.size() - 2, QByteArray(qsizetype(Side) * Side * 3 / 64 / 8 + 1024, '\0'));
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    box.writeFile("huge.jpg", jpeg);
    PictureCutter cutter;
    cutter.loadPicture(box.path("huge.jpg")); // streamed: two strips fit
    // The patched header is believed: the cutter reports the claimed size.
    QCOMPARE(cutter.pictureSize(), QSize(Side, Side));

    // The PNG piece must be refused with OutOfMemory before any file is created, which the empty
    // folder below confirms.
    try {
        cutter.writeCell(0, box.path("out/p.png"), PieceFormat::Png, 0);
        QFAIL("no error");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(OutOfMemory));
    }
    QCOMPARE(everyFile(box.path("out")), QStringList());
}

void StreamedPiecesTest::damagedPng_isRefusedWhenLoaded()
{
    SandBox box;
    QByteArray png = sourceFile(Source::PngRgb, QSize(64, 64));
    // Flips one bit 20 bytes past the IDAT type, inside the compressed data, so the chunk's CRC no
    // longer matches.
    png[png.indexOf("IDAT") + 20] = char(png[png.indexOf("IDAT") + 20] ^ 0x40);
    box.writeFile("damaged.png", png);
    // Drops the last 30 bytes, losing the end of the file.
    box.writeFile("cut.png", sourceFile(Source::PngRgb, QSize(64, 64)).chopped(30));
    // Checksums right, but the compressed data breaks off: found when loaded, not at a piece.
    QByteArray shortData = sourceFile(Source::PngRgb, QSize(64, 64));
    // Position of the IDAT type; its big-endian length is the 4 bytes before it.
    const qsizetype data = shortData.indexOf("IDAT");
    const quint32 length = qFromBigEndian<quint32>(shortData.constData() + data - 4);
    // Removes the second half of the data, keeping length / 2 bytes; the old CRC now follows them
    // and is overwritten below.
    shortData.replace(data + 4 + length / 2, length - length / 2, QByteArray());
    qToBigEndian<quint32>(length / 2, shortData.data() + data - 4);
    // CRC-32 over the type and the remaining data, as PNG chunks require, so only the compressed
    // stream itself is short.
    const quint32 crc = quint32(crc32(
        0, reinterpret_cast<const Bytef*>(shortData.constData() + data), uInt(4 + length / 2)));
    qToBigEndian<quint32>(crc, shortData.data() + data + 4 + length / 2);
    box.writeFile("short.png", shortData);
    PictureCutter cutter;
    // One cutter serves all three files: each must raise InvalidPicture inside loadPicture itself.
    for (const char* name : {"damaged.png", "cut.png", "short.png"}) {
        QCOMPARE(raised([&] { cutter.loadPicture(box.path(name)); }).number(), int(InvalidPicture));
    }
}

QTEST_GUILESS_MAIN(StreamedPiecesTest)
#include "tst_streamedpieces.moc"
