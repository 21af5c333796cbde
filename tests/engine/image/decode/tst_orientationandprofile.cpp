/*
 * Checks that PictureCutter cuts pieces from the picture as shown after its EXIF orientation, read
 * from JPEG, a PNG eXIf chunk or a WebP EXIF chunk. It also checks that JPEG pieces embed the
 * source's ICC profile only when the profile fits their colour model. Each expected picture comes
 * from decoding the same pixels stored without orientation and applying shown(), so the decoder's
 * turn is checked against an independent transform. JPEG pieces from unprofiled sources must match
 * encodeJpegBytes of the expected cell byte for byte. BMP pieces carry no profile.
 */
#include "engine/image/decode/jpegrowsource.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/pngrowsource.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/image/formats/exifchunks.h"
#include "engine/image/picturecutter.h"
#include "tests/engine/image/formatfixtures.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTransform>

using namespace pantilo;
using jpegfixture::Layout;
using jpegfixture::OrientationEntry;

// Both enums become QTest data columns and need metatypes.
Q_DECLARE_METATYPE(jpegfixture::Layout)
Q_DECLARE_METATYPE(jpegfixture::OrientationEntry)

namespace {

// The picture as a viewer shows a file stored as `stored` with that EXIF orientation.
QImage shown(const QImage& stored, int orientation)
{
    // With Qt's y axis pointing down, rotate(90) turns clockwise, so case 6 maps a 96 × 60 picture
    // to 60 × 96.
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.transformed(QTransform().rotate(180));
    case 4:
        return stored.mirrored(false, true);
    // Turning clockwise then mirroring sideways sends stored (x, y) to (y, x), the transpose.
    case 5: // transposed
        return stored.transformed(quarter).mirrored(true, false);
    case 6:
        return stored.transformed(quarter);
    // Turning clockwise then flipping vertically sends (x, y) to (H − 1 − y, W − 1 − x), the
    // transverse.
    case 7: // transversed
        return stored.transformed(quarter).mirrored(false, true);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    // Covers orientation 1 and any value outside 2–8.
    default:
        return stored;
    }
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Returns empty bytes if the file can't be opened, which makes the byte comparisons fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // At quality 100 Qt's WebP writer stores the picture losslessly; a failed save leaves the
    // bytes empty.
    picture.save(&buffer, format, 100);
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // 10 becomes the bytes 0A 00 00 00.
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A WebP file of the picture with an EXIF chunk of that block (its mark left out, as WebP
// files store it), announced in an extended header as the format asks.
QByteArray webpWithExif(const QImage& picture, const QByteArray& exif)
{
    const QByteArray simple = encoded(picture, "WEBP");
    QByteArray extended("VP8X", 4);
    // The extended header's payload is 10 bytes: 4 flag bytes and two 3-byte sizes.
    extended += littleEndian32(10);
    extended += QByteArray("\x08\0\0\0", 4); // flags: EXIF
    // Sizes are stored minus one as 24-bit little-endian, so a 48-wide picture writes 47.
    extended += littleEndian32(quint32(picture.width() - 1)).left(3);
    extended += littleEndian32(quint32(picture.height() - 1)).left(3);
    // Drops the block's first six bytes, the mark named in this function's comment.
    QByteArray data = exif.mid(6);
    QByteArray chunk = QByteArray("EXIF", 4) + littleEndian32(quint32(data.size())) + data;
    // RIFF chunks are padded to an even length; the pad byte is not counted in the chunk's size
    // field.
    if (chunk.size() % 2 != 0)
        chunk += '\0';
    // mid(12) skips the simple file's "RIFF", size and "WEBP" fields, keeping only its image
    // chunk.
    const QByteArray body = QByteArray("WEBP", 4) + extended + simple.mid(12) + chunk;
    // The RIFF size counts everything after the size field itself.
    return QByteArray("RIFF", 4) + littleEndian32(quint32(body.size())) + body;
}

QString piecePath(const SandBox& box, int index, const char* extension)
{
    // Pieces are numbered from 1; the "out" folder must exist, so each test creates it first.
    return box.path(QStringLiteral("out/piece_%1.%2").arg(index + 1).arg(extension));
}

} // namespace

// Pieces are cut from the picture as it is shown, and JPEG pieces keep its colour profile.
class OrientationAndProfileTest : public QObject {
    Q_OBJECT
private slots:
    void everyOrientation_cutsThePictureAsShown_data();
    void everyOrientation_cutsThePictureAsShown();
    void exifChunkOrientation_cutsPngAndWebpAsShown_data();
    void exifChunkOrientation_cutsPngAndWebpAsShown();
    void sourceProfile_isEmbeddedInJpegPieces_data();
    void sourceProfile_isEmbeddedInJpegPieces();
    void sourceWithoutProfile_givesThePiecesItGaveBefore();
    void profiledSource_givesBmpPiecesWithoutProfile();
};

void OrientationAndProfileTest::everyOrientation_cutsThePictureAsShown_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<OrientationEntry>("entry");
    const auto shortLittle = OrientationEntry::ShortLittle;
    QTest::newRow("1 upright") << 1 << Layout::Colour420 << shortLittle;
    QTest::newRow("2 mirrored") << 2 << Layout::Colour420 << shortLittle;
    QTest::newRow("3 upside down") << 3 << Layout::Colour420 << shortLittle;
    QTest::newRow("4 mirrored upside down") << 4 << Layout::Colour420 << shortLittle;
    QTest::newRow("5 transposed") << 5 << Layout::Colour420 << shortLittle;
    QTest::newRow("6 turned right") << 6 << Layout::Colour420 << shortLittle;
    QTest::newRow("7 transversed") << 7 << Layout::Colour420 << shortLittle;
    QTest::newRow("8 turned left") << 8 << Layout::Colour420 << shortLittle;
    QTest::newRow("3 upside down, gray") << 3 << Layout::Gray << shortLittle;
    QTest::newRow("7 transversed, gray") << 7 << Layout::Gray << shortLittle;
    QTest::newRow("6 turned right, progressive") << 6 << Layout::Progressive << shortLittle;
    // Some cameras store the tag as LONG; viewers and ExifTool read it all the same.
    QTest::newRow("6 turned right, SHORT big-endian")
        << 6 << Layout::Colour420 << OrientationEntry::ShortBig;
    QTest::newRow("6 turned right, LONG big-endian")
        << 6 << Layout::Colour420 << OrientationEntry::LongBig;
    QTest::newRow("8 turned left, LONG big-endian, gray")
        << 8 << Layout::Gray << OrientationEntry::LongBig;
    QTest::newRow("3 upside down, LONG big-endian, progressive")
        << 3 << Layout::Progressive << OrientationEntry::LongBig;
    QTest::newRow("5 transposed, LONG little-endian")
        << 5 << Layout::Colour420 << OrientationEntry::LongLittle;
}

void OrientationAndProfileTest::everyOrientation_cutsThePictureAsShown()
{
    QFETCH(int, orientation);
    QFETCH(Layout, layout);
    QFETCH(OrientationEntry, entry);
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    // The same encoded bytes are written twice, without and with the orientation entry, so the two
    // files differ only in that entry.
    const QByteArray plain = jpegfixture::encode(jpegfixture::detailedImage(96, 60), layout);
    QVERIFY(jpegfixture::write(box.path("plain.jpg"), plain));
    const QString path = box.path("photo.jpg");
    QVERIFY(
        jpegfixture::write(path, jpegfixture::withOrientation(plain, quint16(orientation), entry)));
    const QImage expected = shown(decodePicture(box.path("plain.jpg")), orientation);

    QCOMPARE(decodePicture(path), expected);
    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(3);
    cutter.loadPicture(path);
    QCOMPARE(cutter.pictureSize(), expected.size());
    for (int index = 0; index < 6; ++index) {
        const QImage cell = expected.copy(cutter.cellRect(index, expected.size()));
        // Each cell is written as both BMP and JPEG from the same cutter.
        cutter.writeCell(index, piecePath(box, index, "bmp"), PieceFormat::Bmp, 0);
        cutter.writeCell(index, piecePath(box, index, "jpg"), PieceFormat::Jpeg, 90);
        // The BMP is converted to the cell's format because it may read back in another format.
        QCOMPARE(QImage(piecePath(box, index, "bmp")).convertToFormat(cell.format()), cell);
        // Byte equality shows the cutter adds nothing to the JPEG, neither orientation nor
        // profile.
        QCOMPARE(fileBytes(piecePath(box, index, "jpg")), encodeJpegBytes(cell, 90));
    }
}

// A PNG file's eXIf chunk and a WebP file's EXIF chunk turn the picture as JPEG's EXIF does,
// once; the pieces carry no orientation that would turn them again.
void OrientationAndProfileTest::exifChunkOrientation_cutsPngAndWebpAsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("plain"); // the file without its orientation
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("orientation");
    const QImage picture = jpegfixture::detailedImage(48, 30);
    const QByteArray png = encoded(picture, "PNG");
    const QByteArray palette = encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG");
    // marked keeps the block's six-byte mark and unmarked drops it, so both forms of the eXIf
    // chunk are tried.
    const auto eXIf = [](int orientation, bool marked) {
        const QByteArray exif = jpegfixture::orientationExif(quint16(orientation));
        return pngChunk("eXIf", marked ? exif : exif.mid(6));
    };
    // An IEND chunk is 12 bytes (length, type, CRC, no data), so inserting here places eXIf after
    // the image data.
    const qsizetype end = png.size() - 12; // the IEND chunk
    QTest::newRow("png, before the data, streamed")
        << "a.png" << png << formatfixture::withChunks(png, eXIf(6, false)) << 6;
    QTest::newRow("png, after the data")
        << "a.png" << png << QByteArray(png).insert(end, eXIf(3, false)) << 3;
    QTest::newRow("palette png, block with its mark, decoded whole")
        << "a.png" << palette << formatfixture::withChunks(palette, eXIf(8, true)) << 8;
    const QByteArray webp = encoded(picture, "WEBP");
    // Orientations 6, 5 and 2 cover a turn, a transpose and a mirror.
    for (int orientation : {6, 5, 2}) {
        QTest::addRow("webp, %d", orientation)
            << "a.webp" << webp
            << webpWithExif(picture, jpegfixture::orientationExif(quint16(orientation)))
            << orientation;
    }
}

void OrientationAndProfileTest::exifChunkOrientation_cutsPngAndWebpAsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, file);
    QFETCH(int, orientation);
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    // The plain copy keeps the same file name in another folder, so both files are read as the
    // same format.
    box.writeFile("plain/" + name, plain);
    box.writeFile(name, file);
    const QString path = box.path(name);
    const QImage expected = shown(decodePicture(box.path("plain/" + name)), orientation);

    QCOMPARE(decodePicture(path), expected);
    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(2);
    cutter.loadPicture(path);
    QCOMPARE(cutter.pictureSize(), expected.size());
    for (int index = 0; index < 4; ++index) {
        // Compared as RGB32 because the palette source and the pieces may decode to different
        // formats.
        const QImage cell = expected.copy(cutter.cellRect(index, expected.size()))
                                .convertToFormat(QImage::Format_RGB32);
        const QString piece = piecePath(box, index, "png");
        cutter.writeCell(index, piece, PieceFormat::Png, 0);
        QCOMPARE(QImage(piece).convertToFormat(QImage::Format_RGB32), cell);
        // The pieces must carry no EXIF block, or a viewer would turn them a second time.
        QVERIFY(pngExifBlock(piece).isEmpty());
    }
}

void OrientationAndProfileTest::sourceProfile_isEmbeddedInJpegPieces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected"); // the profile each JPEG piece carries
    const QImage picture = jpegfixture::detailedImage(90, 64);
    // A JPEG APP2 marker holds at most 65519 profile bytes (65535 less the 2-byte length and the
    // 14-byte header), so 150000 bytes take three.
    const QByteArray large = jpegfixture::fakeIccProfile(150000, "RGB "); // three markers
    const QByteArray small = jpegfixture::fakeIccProfile(3000, "RGB ");
    const QByteArray gray = jpegfixture::fakeIccProfile(500, "GRAY");
    const QByteArray cmyk = jpegfixture::fakeIccProfile(5000, "CMYK");
    QTest::newRow("jpeg, profile over three markers, streamed")
        << "a.jpg" << jpegfixture::encode(picture, Layout::Colour420, 85, large) << large;
    QTest::newRow("jpeg turned") << "b.jpg"
                                 << jpegfixture::withOrientation(
                                        jpegfixture::encode(picture, Layout::Colour420, 85, small),
                                        6)
                                 << small;
    QTest::newRow("progressive jpeg")
        << "c.jpg" << jpegfixture::encode(picture, Layout::Progressive, 85, small) << small;
    QTest::newRow("gray jpeg, gray profile")
        << "d.jpg" << jpegfixture::encode(picture, Layout::Gray, 85, gray) << gray;
    // A CMYK profile would misdescribe the RGB pieces, so the pieces carry none.
    QTest::newRow("cmyk profile, not for the RGB pieces")
        << "e.jpg" << jpegfixture::encode(picture, Layout::Cmyk, 85, cmyk) << QByteArray();
    QTest::newRow("rgb profile on gray pixels, left out")
        << "f.jpg" << jpegfixture::encode(picture, Layout::Gray, 85, small) << QByteArray();

    // Tagging the picture with Adobe RGB makes Qt write an iCCP chunk into the PNG.
    QImage wide = picture;
    wide.setColorSpace(QColorSpace::AdobeRgb);
    for (const auto& [tag, format] :
         {std::pair{"png with iCCP, streamed", QImage::Format_RGB32},
          std::pair{"palette png with iCCP, decoded whole", QImage::Format_Indexed8}}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(wide.convertToFormat(format).save(&buffer, "PNG"));
        SandBox box;
        box.writeFile("probe.png", bytes);
        // The expected profile is read back from a probe file, because Qt chooses the exact bytes.
        // Anything larger than the 128-byte ICC header shows a real profile came through.
        const QByteArray profile = pngIccProfile(box.path("probe.png"));
        QVERIFY(profile.size() > 128);
        QTest::newRow(tag) << "g.png" << bytes << profile;
    }
}

void OrientationAndProfileTest::sourceProfile_isEmbeddedInJpegPieces()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    box.writeFile(name, file);
    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(2);
    cutter.loadPicture(box.path(name));
    for (int index = 0; index < 4; ++index) {
        const QString piece = piecePath(box, index, "jpg");
        cutter.writeCell(index, piece, PieceFormat::Jpeg, 80);
        // An empty expected value means the piece must have no profile.
        QCOMPARE(jpegIccProfile(piece), expected);
        QVERIFY(!QImage(piece).isNull());
    }
}

void OrientationAndProfileTest::sourceWithoutProfile_givesThePiecesItGaveBefore()
{
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    const QString path = box.path("photo.jpg");
    QVERIFY(!jpegfixture::writeDetailed(path, 120, 80).isEmpty());
    const QImage whole = decodePicture(path);
    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(2);
    cutter.loadPicture(path);
    // An empty iccProfile() is the source state whose pieces must match plain encoding.
    QVERIFY(cutter.iccProfile().isEmpty());
    for (int index = 0; index < 4; ++index) {
        const QString piece = piecePath(box, index, "jpg");
        cutter.writeCell(index, piece, PieceFormat::Jpeg, 75);
        const QByteArray bytes = fileBytes(piece);
        // Pieces must match encoding the whole picture's cell at quality 75 byte for byte.
        QCOMPARE(bytes, encodeJpegBytes(whole.copy(cutter.cellRect(index, whole.size())), 75));
        QVERIFY(!bytes.contains(QByteArray("ICC_PROFILE")));
    }
}

void OrientationAndProfileTest::profiledSource_givesBmpPiecesWithoutProfile()
{
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    const QString path = box.path("photo.jpg");
    const QByteArray profile = jpegfixture::fakeIccProfile(3000, "RGB ");
    QVERIFY(jpegfixture::write(path, jpegfixture::encode(jpegfixture::detailedImage(64, 48),
                                                         Layout::Colour420, 85, profile)));
    PictureCutter cutter;
    cutter.loadPicture(path);
    // The cutter exposes the source profile's exact bytes.
    QCOMPARE(cutter.iccProfile(), profile);
    const QString piece = piecePath(box, 0, "bmp");
    cutter.writeCell(0, piece, PieceFormat::Bmp, 0);
    const QByteArray bytes = fileBytes(piece);
    // A row of 64 pixels is 192 bytes, already a multiple of 4 and so unpadded, giving 54 + 192 ×
    // 48 = 9270 bytes. The 54 is the 14-byte file header plus the 40-byte info header.
    QCOMPARE(bytes.size(), 54 + 64 * 3 * 48); // 24-bit rows, the 40-byte header, nothing more
    // Offset 28 holds the info header's bits-per-pixel field.
    QCOMPARE(int(uchar(bytes[28])), 24);
}

QTEST_GUILESS_MAIN(OrientationAndProfileTest)
#include "tst_orientationandprofile.moc"
