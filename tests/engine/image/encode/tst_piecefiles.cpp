/*
 * Cuts small generated pictures with PictureCutter into two side-by-side pieces and inspects the
 * piece files. It checks which PNG chunks survive: image data and the colour description, but no
 * text or EXIF. It also checks that BMP pieces hold 24-bit pixels matching the decoded source,
 * that transparent pixels keep their colour in formats without alpha, how pieceFormatOfPath maps a
 * path's extension to a row of the piece-format table, and that a flat PNG piece compresses.
 * Sources are built in memory by Qt's encoders or the formatfixture helpers, written into a
 * SandBox, and read back as raw bytes so chunk lists and header fields can be checked directly.
 */
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/pngrowsource.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/image/picturecutter.h"
#include "tests/engine/image/formatfixtures.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace pantilo;

namespace {

// Encodes the image in memory with Qt's writer for the named format; save's result is not checked,
// so a failed save yields whatever bytes were written before it stopped.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Whole file contents, or an empty array when the file cannot be opened, so an unreadable piece
// shows up as an empty chunk list or a wrong size.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rows of width × channels 16-bit samples whose values wrap at 65536, so high and low bytes both
// vary; e.g. x = 20, y = 0 gives 81980, stored as 16444. channels must match the colour type
// handed to png16 with it: 3 for type 2, 1 for type 0 below.
std::vector<std::vector<quint16>> ramp16(QSize size, int channels)
{
    std::vector<std::vector<quint16>> rows(size_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() * channels; ++x)
            rows[size_t(y)].push_back(quint16(x * 4099 + y * 611));
    return rows;
}

// A text chunk of each kind; the last tells the whole picture's EXIF as ImageMagick
// writes it.
QByteArray textChunks()
{
    // The payloads carry explicit lengths because they contain NUL separators, at which a C-string
    // constructor would stop.
    return formatfixture::pngChunk("tEXt", QByteArray("Comment\0a holiday", 17))
           + formatfixture::pngChunk("iTXt", QByteArray("Title\0\0\0\0\0the beach", 19))
           + formatfixture::pngChunk("zTXt", QByteArray("Raw profile type exif\0\0", 23)
                                                 + formatfixture::deflated("\nexif\n  6\n"
                                                                           "457869660000\n"));
}

// Colour-description chunks used both as input and as the exact bytes the pieces must carry back.
const QByteArray gammaChunk = formatfixture::pngChunk("gAMA", QByteArray("\0\0\xB1\x8F", 4));
const QByteArray chromaticities =
    formatfixture::pngChunk("cHRM", QByteArray::fromHex("00007a26000080840000fa00000080e8"
                                                        "000075300000ea6000003a9800001770"));
const QByteArray standardRgb = formatfixture::pngChunk("sRGB", QByteArray(1, '\0'));

// Takes the image by value so the caller's copy keeps its colour space; the Adobe RGB tag is what
// gives the iCCP rows their profile, which the test checks is really present in the source.
QImage profiled(QImage image)
{
    image.setColorSpace(QColorSpace::AdobeRgb);
    return image;
}

// Cuts the file at path into 1 × 2 pieces of the format; their paths.
QStringList cut(const SandBox& box, const QString& path, PieceFormat format)
{
    // Pieces go under out/, created first because the cutter is handed full file paths.
    QDir().mkpath(box.path("out"));
    PictureCutter cutter;
    cutter.setColumns(2);
    // Only columns are set; with the 24 × 10 sources below the BMP test expects two 12 × 10
    // pieces.
    cutter.loadPicture(path);
    // Any format other than Png gets a .bmp name, so this helper serves only Png and Bmp.
    const char* extension = format == PieceFormat::Png ? "png" : "bmp";
    QStringList pieces;
    for (int index = 0; index < 2; ++index) {
        pieces << box.path(QStringLiteral("out/%1.%2").arg(index).arg(extension));
        cutter.writeCell(index, pieces.last(), format, 0);
    }
    return pieces;
}

} // namespace

// Piece files carry the pixels, the resolution and the colour description, nothing else
// of the source; BMP pieces are 24-bit whatever the source.
class PieceFilesTest : public QObject {
    Q_OBJECT
private slots:
    void pngPieces_areCompressed();
    void pngPieces_carryNoTextOfTheSource_data();
    void pngPieces_carryNoTextOfTheSource();
    void pngPieces_keepTheSourcesColourDescription_data();
    void pngPieces_keepTheSourcesColourDescription();
    void bmpPieces_are24BitForEverySource_data();
    void bmpPieces_are24BitForEverySource();
    void transparentPixels_keepTheirColourInPiecesWithoutAlpha_data();
    void transparentPixels_keepTheirColourInPiecesWithoutAlpha();
    void pieceFormatOfPath_findsItsRowByExtension_data();
    void pieceFormatOfPath_findsItsRowByExtension();
};

// Every row wraps a different kind of PNG in the same three text chunks, so each decoding route
// the cutter may take is checked for passing text on.
void PieceFilesTest::pngPieces_carryNoTextOfTheSource_data()
{
    QTest::addColumn<QByteArray>("source");
    const QImage picture = gradientImage(24, 10);
    const QByteArray text = textChunks();
    QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
    // One pixel that is not opaque, so the alpha row holds real alpha data.
    alpha.setPixel(3, 3, qRgba(10, 20, 30, 40));
    // Six bytes, the size of a tRNS entry for colour type 2 (three 16-bit samples).
    const QByteArray key("\x12\x34\x12\x34\x12\x34", 6);
    QTest::newRow("streamed RGB") << formatfixture::withChunks(encoded(picture, "PNG"), text);
    QTest::newRow("alpha") << formatfixture::withChunks(encoded(alpha, "PNG"), text);
    QTest::newRow("palette") << formatfixture::withChunks(
        encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG"), text);
    // png16 as used here: colour type 2, not interlaced, with 3 samples per pixel from ramp16.
    QTest::newRow("16-bit") << formatfixture::withChunks(
        formatfixture::png16(picture.size(), 2, false, ramp16(picture.size(), 3)), text);
    QTest::newRow("16-bit, colour key") << formatfixture::withChunks(
        formatfixture::png16(picture.size(), 2, false, ramp16(picture.size(), 3)),
        formatfixture::pngChunk("tRNS", key) + text);
    // Colour type 0, interlaced, one sample per pixel.
    QTest::newRow("interlaced") << formatfixture::withChunks(
        formatfixture::png16(picture.size(), 0, true, ramp16(picture.size(), 1)), text);
}

// Both pieces must still hold image data while none of the text or EXIF chunk types appear,
// whatever the source layout.
void PieceFilesTest::pngPieces_carryNoTextOfTheSource()
{
    QFETCH(QByteArray, source);
    SandBox box;
    box.writeFile("source.png", source);
    for (const QString& piece : cut(box, box.path("source.png"), PieceFormat::Png)) {
        const QList<QByteArray> types = formatfixture::pngChunkTypes(fileBytes(piece));
        QVERIFY(types.contains("IDAT"));
        for (const char* text : {"tEXt", "zTXt", "iTXt", "eXIf"})
            QVERIFY2(!types.contains(text), text);
    }
}

// The chunks column lists exactly what each piece must carry; an empty array means none of gAMA,
// cHRM or sRGB may appear.
void PieceFilesTest::pngPieces_keepTheSourcesColourDescription_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("chunks"); // gAMA, cHRM and sRGB the pieces carry as they are
    QTest::addColumn<bool>("profile");      // whether they carry the source's iCCP profile
    const QImage picture = gradientImage(24, 10);
    const QSize size = picture.size();
    QTest::newRow("streamed RGB with iCCP")
        << encoded(profiled(picture), "PNG") << QByteArray() << true;
    QTest::newRow("alpha with iCCP")
        << encoded(profiled(picture.convertToFormat(QImage::Format_ARGB32)), "PNG") << QByteArray()
        << true;
    QTest::newRow("16-bit with gAMA") << formatfixture::withChunks(
        formatfixture::png16(size, 2, false, ramp16(size, 3)), gammaChunk)
                                      << gammaChunk << false;
    QTest::newRow("gray 16-bit with gAMA") << formatfixture::withChunks(
        formatfixture::png16(size, 0, false, ramp16(size, 1)), gammaChunk)
                                           << gammaChunk << false;
    const QByteArray three = standardRgb + gammaChunk + chromaticities;
    QTest::newRow("palette with sRGB, gAMA and cHRM") << formatfixture::withChunks(
        encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG"), three)
                                                      << three << false;
    QTest::newRow("streamed RGB with gAMA and cHRM")
        << formatfixture::withChunks(encoded(picture, "PNG"), gammaChunk + chromaticities)
        << gammaChunk + chromaticities << false;
    // Baseline: no profile and no description chunks in, none out.
    QTest::newRow("no colour description") << encoded(picture, "PNG") << QByteArray() << false;
}

void PieceFilesTest::pngPieces_keepTheSourcesColourDescription()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, chunks);
    QFETCH(bool, profile);
    SandBox box;
    box.writeFile("source.png", source);
    // Empty when the file has no iCCP profile; the pieces must give back these very bytes.
    const QByteArray sourceProfile = pngIccProfile(box.path("source.png"));
    // Guards the fixture itself: a row claiming a profile must really have one, otherwise the
    // per-piece comparison would pass on two empty arrays.
    QCOMPARE(!sourceProfile.isEmpty(), profile);
    for (const QString& piece : cut(box, box.path("source.png"), PieceFormat::Png)) {
        QCOMPARE(pngIccProfile(piece), sourceProfile);
        QCOMPARE(formatfixture::pngChunksOf(fileBytes(piece), {"gAMA", "cHRM", "sRGB"}), chunks);
    }
}

// Sources of many pixel layouts, each of which must come out as 24-bit BMP pieces; name gives the
// file name and extension the source is stored under.
void PieceFilesTest::bmpPieces_are24BitForEverySource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("source");
    const QImage picture = gradientImage(24, 10);
    QImage twoColours(24, 10, QImage::Format_Mono);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x)
            twoColours.setPixel(x, y, (x + y) % 3 == 0);
    QImage fewColours = picture.convertToFormat(QImage::Format_Indexed8);
    // Remaps to the first 12 entries of its own colour table, so the source has at most 12
    // colours, few enough for a 4-bit palette.
    fewColours =
        fewColours.convertToFormat(QImage::Format_Indexed8, fewColours.colorTable().mid(0, 12));
    QTest::newRow("1-bit palette png") << "a.png" << encoded(twoColours, "PNG");
    QTest::newRow("4-bit palette bmp") << "b.bmp" << encoded(fewColours, "BMP");
    QTest::newRow("8-bit palette png")
        << "c.png" << encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG");
    QTest::newRow("gray jpeg, streamed")
        << "d.jpg"
        << jpegfixture::encode(jpegfixture::detailedImage(24, 10), jpegfixture::Layout::Gray);
    QTest::newRow("gray png, streamed")
        << "e.png" << encoded(picture.convertToFormat(QImage::Format_Grayscale8), "PNG");
    QTest::newRow("16-bit gray png")
        << "f.png" << formatfixture::png16(picture.size(), 0, false, ramp16(picture.size(), 1));
    // Each sample is 257·v + 127, 128 or 129 for an 8-bit level v = (5x + 11y) mod 255, straddling
    // 257·v + 128.5, the midpoint between levels v and v + 1; e.g. x = 2, y = 0 gives v = 10 and
    // 2699. Rounding and truncating to 8 bits disagree there, which the pieces must match.
    std::vector<std::vector<quint16>> halfway(10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24 * 3; ++x) // just under, at and just over half-way
            halfway[size_t(y)].push_back(quint16(257 * ((x * 5 + y * 11) % 255) + 127 + x % 3));
    QTest::newRow("16-bit png between 8-bit levels")
        << "h.png" << formatfixture::png16(picture.size(), 2, false, halfway);
    QTest::newRow("rgb png with alpha")
        << "g.png" << encoded(picture.convertToFormat(QImage::Format_ARGB32), "PNG");
}

void PieceFilesTest::bmpPieces_are24BitForEverySource()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, source);
    SandBox box;
    box.writeFile(name, source);
    // Expected pixels come from the whole decoded source passed through nearestEightBits and
    // brought to RGB32, so any source format compares against the BMP's own decoding.
    const QImage whole = formatfixture::nearestEightBits(decodePicture(box.path(name)))
                             .convertToFormat(QImage::Format_RGB32);
    const QStringList pieces = cut(box, box.path(name), PieceFormat::Bmp);
    for (int index = 0; index < 2; ++index) {
        const QByteArray bytes = fileBytes(pieces[index]);
        // Offset 28 of a BMP info header is the bits-per-pixel field.
        QCOMPARE(int(uchar(bytes[28])), 24);
        // 12 × 3 = 36 bytes a row is already a multiple of 4, so rows carry no padding; 54 header
        // bytes plus 10 rows leaves no room for a palette.
        QCOMPARE(bytes.size(), 54 + 36 * 10); // 12 pixels of 3 bytes a row, no palette
        // Cell 0 is columns 0–11 and cell 1 columns 12–23 of the whole picture.
        QCOMPARE(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32),
                 whole.copy(index * 12, 0, 12, 10));
    }
}

// Pieces that hold no alpha show a transparent pixel in the colour it has without its alpha,
// whatever kind of source holds it (as the reference converters do), never black.
void PieceFilesTest::transparentPixels_keepTheirColourInPiecesWithoutAlpha_data()
{
    // Each source is paired with both formats that lack alpha; the int column holds a PieceFormat.
    QTest::addColumn<QByteArray>("source"); // every pixel transparent
    QTest::addColumn<int>("format");
    QTest::addColumn<QRgb>("colour"); // the pixels' own
    using formatfixture::plainPng;
    const QSize size(16, 8);
    // Builds one row's bytes from a single pixel: 16 pixels fill the 16-pixel width, 8 bytes for
    // 4-bit samples.
    const auto repeated = [](const QByteArray& pixel, int count) { return pixel.repeated(count); };
    const QByteArray palette = pngChunk("PLTE", QByteArray("\xC8\x0A\x0A\x0A\x14\xF0", 6))
                               + pngChunk("tRNS", QByteArray("\xFF\x00", 2));
    // plainPng's second argument is the bit depth and its third the PNG colour type: 6 RGBA, 3
    // palette, 0 gray, 4 gray with alpha. Each kind pairs a source whose pixels all have alpha 0
    // with the colour it must show; for 4-bit gray, 8 bytes hold the row's 16 samples and a 4-bit
    // level scales to 8 bits by 17, so level 4 is expected as 68.
    const struct {
        const char* kind;
        QByteArray source;
        QRgb colour;
    } sources[] = {
        {"rgba, streamed", plainPng(size, 8, 6, repeated(QByteArray("\x0A\x14\xF0\x00", 4), 16)),
         qRgb(10, 20, 240)},
        {"16-bit rgba",
         plainPng(size, 16, 6, repeated(QByteArray("\x0A\x0A\x14\x14\xF0\xF0\0\0", 8), 16)),
         qRgb(10, 20, 240)},
        {"palette with tRNS", plainPng(size, 8, 3, repeated("\x01", 16), palette),
         qRgb(10, 20, 240)},
        {"gray with tRNS",
         plainPng(size, 8, 0, repeated("\x3C", 16), pngChunk("tRNS", QByteArray("\0\x3C", 2))),
         qRgb(60, 60, 60)},
        {"4-bit gray with tRNS",
         plainPng(size, 4, 0, repeated("\x44", 8), pngChunk("tRNS", QByteArray("\0\x04", 2))),
         qRgb(68, 68, 68)},
        {"16-bit gray with tRNS",
         plainPng(size, 16, 0, repeated("\x3C\x3C", 16),
                  pngChunk("tRNS", QByteArray("\x3C\x3C", 2))),
         qRgb(60, 60, 60)},
        {"gray with alpha", plainPng(size, 8, 4, repeated(QByteArray("\x3C\0", 2), 16)),
         qRgb(60, 60, 60)},
    };
    for (const auto& row : sources) {
        // addRow names each row after its kind and target format, giving 14 rows from 7 kinds.
        QTest::addRow("%s, bmp", row.kind) << row.source << int(PieceFormat::Bmp) << row.colour;
        QTest::addRow("%s, jpeg", row.kind) << row.source << int(PieceFormat::Jpeg) << row.colour;
    }
}

void PieceFilesTest::transparentPixels_keepTheirColourInPiecesWithoutAlpha()
{
    QFETCH(QByteArray, source);
    QFETCH(int, format);
    QFETCH(QRgb, colour);
    SandBox box;
    box.writeFile("clear.png", source);
    PictureCutter cutter;
    cutter.setColumns(2);
    cutter.loadPicture(box.path("clear.png"));
    const QString piece = box.path(format == int(PieceFormat::Bmp) ? "1.bmp" : "1.jpg");
    // Only cell 1, the right 8 × 8 half, is written, at quality 100 so the JPEG round trip stays
    // within the tolerance below.
    cutter.writeCell(1, piece, PieceFormat(format), 100);
    // (4, 4) lies inside the piece, away from its edges.
    const QRgb shown = QImage(piece).pixel(4, 4);
    const int tolerance = format == int(PieceFormat::Jpeg) ? 2 : 0; // through YCbCr
    QVERIFY2(qAbs(qRed(shown) - qRed(colour)) <= tolerance
                 && qAbs(qGreen(shown) - qGreen(colour)) <= tolerance
                 && qAbs(qBlue(shown) - qBlue(colour)) <= tolerance,
             qPrintable(QStringLiteral("piece pixel %1").arg(shown, 8, 16)));
}

// The piece formats' table: the extension names the row, and only BMP pieces cannot carry
// tags.
void PieceFilesTest::pieceFormatOfPath_findsItsRowByExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format"); // -1: none
    QTest::addColumn<bool>("taggable");
    QTest::newRow("jpeg") << "/out/a_0001.jpg" << int(PieceFormat::Jpeg) << true;
    QTest::newRow("png") << "/out/a_0001.png" << int(PieceFormat::Png) << true;
    QTest::newRow("bmp") << "/out/a_0001.bmp" << int(PieceFormat::Bmp) << false;
    QTest::newRow("bmp, upper case") << "/out/A_0001.BMP" << int(PieceFormat::Bmp) << false;
    QTest::newRow("no piece extension") << "/out/a_0001.jpeg" << -1 << false;
    QTest::newRow("extension only in a folder's name") << "/out.bmp/a" << -1 << false;
}

void PieceFilesTest::pieceFormatOfPath_findsItsRowByExtension()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    QFETCH(bool, taggable);
    // A pointer into the format table, or null when the file's extension is no piece extension;
    // matching ignores case, and .jpeg is not accepted.
    const PieceFormatEntry* entry = pieceFormatOfPath(path);
    QCOMPARE(entry ? int(entry->format) : -1, format);
    if (!entry)
        return;
    QCOMPARE(entry->taggable, taggable);
    // Looking the row up by its format must give the very same table entry, so the two lookups
    // cannot disagree.
    QCOMPARE(&pieceFormatEntry(entry->format), entry);
    // The entry's own extension must end the path, compared without regard to case.
    QVERIFY(path.endsWith(QLatin1String(entry->extension), Qt::CaseInsensitive));
}

// A piece of one colour takes a few hundred bytes, not its pixels' 360 KB.
void PieceFilesTest::pngPieces_areCompressed()
{
    SandBox box;
    // 400 × 300 pixels at 3 bytes each is 360 000 bytes of raw colour.
    QImage flat(400, 300, QImage::Format_RGB32);
    flat.fill(qRgb(40, 120, 200));
    const QString path = box.path(QStringLiteral("flat.png"));

    // Writes through the table entry's write function directly, without a cutter; the third
    // argument is left empty.
    pantilo::pieceFormatEntry(pantilo::PieceFormat::Png).write(flat, path, {});

    // Limit of 4096 bytes; the actual size is printed on failure.
    QVERIFY2(QFileInfo(path).size() < 4096, qPrintable(QString::number(QFileInfo(path).size())));
    // Decoding must give back the same pixels, so the small size comes from compression, not from
    // lost data.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), flat);
}

QTEST_GUILESS_MAIN(PieceFilesTest)
#include "tst_piecefiles.moc"
