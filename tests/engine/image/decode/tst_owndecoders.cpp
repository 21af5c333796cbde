/*
 * Builds BMP and 16-bit PNG files byte by byte through the formatfixture helpers and checks what
 * the engine's decoders make of them. Valid files go to checkDecoded together with the pixels they
 * should give. Malformed files are written into a SandBox and must make decodePicture,
 * decodePreview and PictureCutter::loadPicture raise InvalidPicture. Damaged files must either
 * decode to a non-null picture or raise InvalidPicture or OutOfMemory. One run-length file claims
 * a huge size and is read through openRowSource in bands of 64 rows, so the whole picture is never
 * in memory.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/previewdecoder.h"
#include "engine/image/decode/rowsource.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/image/picturecutter.h"
#include "tests/engine/image/decode/decodedeverywhere.h"
#include "tests/engine/image/formatfixtures.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace pantilo;
using decodedeverywhere::checkDecoded;
using formatfixture::Bmp;

namespace {

// Shared by every run-length and 8-bit fixture. fromIndices maps digit n to entry n, so entry 0 is
// the colour that skipped pixels are expected to take.
const QList<QRgb> palette = {qRgb(200, 40, 40), qRgb(20, 160, 20), qRgb(30, 30, 210),
                             qRgb(250, 250, 250)};

// The picture of rows of palette indices, the top row first.
QImage fromIndices(const QStringList& rows)
{
    // The width comes from the first string, so every string must have that length. Each character
    // must be a digit from 0 to 3, one of the palette's indices.
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, palette[rows[y][x].digitValue()]);
    return image;
}

QByteArray rleBmp(int width, int height, int bits, const QByteArray& stream)
{
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bits = quint16(bits);
    // For BMP, compression 1 is RLE8 and 2 is RLE4, so any bit count other than 8 gives an RLE4
    // file.
    bmp.compression = bits == 8 ? 1 : 2;
    bmp.palette = palette;
    bmp.pixels = stream;
    return formatfixture::bmpFile(bmp);
}

QByteArray run(int count, int value)
{
    // A count byte and a value byte. In RLE4 the value holds two indices, high nibble first, which
    // alternate along the run: run(8, 0x12) gives 12121212. A count of 0 is an escape, not a run.
    return QByteArray(1, char(count)) + char(value);
}

// Escape 0,0 ends the current row; escape 0,1 ends the picture. Pixels left unwritten keep index
// 0.
const QByteArray endOfLine("\0\0", 2);
const QByteArray endOfBitmap("\0\1", 2);

QByteArray delta(int right, int up)
{
    // Escape 0,2 moves right by `right` pixels and up by `up` rows. Since rows are stored from the
    // bottom, up means toward the top of the picture. Each offset must fit in one byte.
    return QByteArray("\0\2", 2) + char(right) + char(up);
}

// A channel of `bits` bits scaled to 8 as ImageMagick gives 5 and 6 bits: its bits
// repeated (abcde to abcdeabc). For 1 and 4 bits that is v × 255 ÷ (2^bits − 1), where
// ImageMagick leaves the low bits empty (white 240, opaque alpha 128).
int scaled(uint value, int bits)
{
    // For example, 5-bit 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    if (bits == 5)
        return int(value << 3 | value >> 2);
    // 6-bit 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
    if (bits == 6)
        return int(value << 2 | value >> 4);
    // For example, 4-bit 7 gives round(7 × 255 / 15) = 119, and 1-bit 1 gives 255.
    return qRound(value * 255.0 / ((1u << bits) - 1));
}

// Channel levels before packing. Each must fit in the bit count given for its channel, or it
// spills into the next channel's bits.
struct MaskedPixel {
    uint red, green, blue, alpha;
};

// A 16-bit BMP of one row per pattern: pixel x holds the channel levels fill(x) gives,
// packed by the masks (red, green, blue, alpha) of that many bits each.
template <typename Fill>
QByteArray sixteenBitBmp(int headerBytes, quint32 compression, const QList<int>& bits,
                         const QList<quint32>& masks, int width, int height, Fill fill)
{
    Bmp bmp;
    bmp.headerBytes = headerBytes;
    bmp.width = width;
    bmp.height = height;
    bmp.bits = 16;
    bmp.compression = compression;
    bmp.masks = masks;
    // Each row holds width × 2 bytes, one little-endian 16-bit word per pixel.
    bmp.pixels = formatfixture::bottomUpRows(height, width * 2, [&](int y, uchar* row) {
        for (int x = 0; x < width; ++x) {
            const MaskedPixel p = fill(x, y);
            // Blue in the low bits, then green, red and alpha.
            const quint16 pixel = quint16(p.blue | p.green << bits[2] | p.red << (bits[2] + bits[1])
                                          | p.alpha << (bits[2] + bits[1] + bits[0]));
            qToLittleEndian(pixel, row + 2 * x);
        }
    });
    return formatfixture::bmpFile(bmp);
}

} // namespace

// Files whose pixels the image reader gets wrong or refuses decode to the pixels that
// ImageMagick and Pillow give, whole, in the preview and in pieces of every format.
class OwnDecodersTest : public QObject {
    Q_OBJECT
private slots:
    void runLengthBmp_skippedPixelsTakePaletteEntryZero_data();
    void runLengthBmp_skippedPixelsTakePaletteEntryZero();
    void runLengthBmp_claimingAHugePicture_isReadABandAtATime();
    void bitFieldBmp_channelsAreScaledToEightBits_data();
    void bitFieldBmp_channelsAreScaledToEightBits();
    void uncompressedBmp_decodesToWhatItsFileHolds_data();
    void uncompressedBmp_decodesToWhatItsFileHolds();
    void colourKeyedPng16_keyIsTransparentAndTheRestOpaque_data();
    void colourKeyedPng16_keyIsTransparentAndTheRestOpaque();
    void malformedFile_raisesInvalidPicture_data();
    void malformedFile_raisesInvalidPicture();
    void damagedAnywhere_decodesOrRaises_data();
    void damagedAnywhere_decodesOrRaises();
};

void OwnDecodersTest::runLengthBmp_skippedPixelsTakePaletteEntryZero_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // palette indices, the top row first
    // Rows are coded from the bottom up.
    QTest::newRow("RLE8, a delta skips the rest of a row and the start of the next")
        << rleBmp(8, 4, 8,
                  run(8, 1) + endOfLine + run(2, 2) + delta(3, 1) + run(3, 3) + endOfLine
                      + run(8, 1) + endOfBitmap)
        << QStringList{"11111111", "00000333", "22000000", "11111111"};
    // Each end of line leaves the rest of its row at index 0. Reading from the bottom, the rows
    // hold 3, 5, 1 and 8 written pixels.
    QTest::newRow("RLE8, rows ended early")
        << rleBmp(8, 4, 8,
                  run(3, 1) + endOfLine + run(5, 2) + endOfLine + run(1, 3) + endOfLine + run(8, 1)
                      + endOfBitmap)
        << QStringList{"11111111", "30000000", "22222000", "11100000"};
    // Only the bottom row is written; the three rows above it stay at index 0.
    QTest::newRow("RLE8, the bitmap ended after a row")
        << rleBmp(8, 4, 8, run(8, 2) + endOfBitmap)
        << QStringList{"00000000", "00000000", "00000000", "22222222"};
    // The stream stops inside the second row from the bottom. That row keeps its four pixels of 1,
    // and every row above it is 0.
    QTest::newRow("RLE8, the data ends without its end code")
        << rleBmp(8, 4, 8, run(8, 3) + endOfLine + run(4, 1))
        << QStringList{"00000000", "00000000", "11110000", "33333333"};
    QTest::newRow("RLE8, absolute indices and a run past the right edge")
        << rleBmp(8, 4, 8,
                  QByteArray("\0\3\1\2\3\0", 6) + endOfLine + run(12, 2) + endOfLine + endOfLine
                      + run(8, 1) + endOfBitmap)
        << QStringList{"11111111", "00000000", "22222222", "12300000"};
    QTest::newRow("RLE4, alternating runs, odd absolute count, delta")
        << rleBmp(8, 4, 4,
                  run(8, 0x12) + endOfLine + QByteArray("\0\3\x31\x20", 4) + delta(2, 1)
                      + run(2, 0x33) + endOfBitmap)
        << QStringList{"00000000", "00000330", "31200000", "12121212"};
}

void OwnDecodersTest::runLengthBmp_skippedPixelsTakePaletteEntryZero()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    checkDecoded(file, "runs.bmp", fromIndices(expected));
}

// A few hundred bytes of runs claiming 131168 × 4096 px: the rows come from the top, a band at
// a time, each filled from the runs that reach it, without the 2 GB picture in memory.
void OwnDecodersTest::runLengthBmp_claimingAHugePicture_isReadABandAtATime()
{
    SandBox box;
    // Four runs of 100 pixels of index 2 fill columns 0 to 399 of the bottom stored row.
    QByteArray runs;
    for (int i = 0; i < 4; ++i)
        runs += run(100, 2);
    runs += endOfLine;
    // The deltas start at stored row 1 and move up 16 × 250 = 4000 rows, to stored row 4001 at x =
    // 0. The final run of 3 then colours columns 0 to 2 of that row.
    for (int i = 0; i < 16; ++i) // up 4000 rows, a delta at most 255 at a time
        runs += delta(0, 250);
    // 131168 × 4096 pixels at 4 bytes each is 2149056512 bytes for the whole picture.
    box.writeFile("claims.bmp", rleBmp(131168, 4096, 8, runs + run(3, 3) + endOfBitmap));
    const std::unique_ptr<RowSource> source = openRowSource(box.path("claims.bmp"));
    QVERIFY(source);
    QCOMPARE(source->size(), QSize(131168, 4096));
    QCOMPARE(source->format(), QImage::Format_RGB32);
    // One RGB32 row of 131168 pixels is 524672 bytes, so this limit allows about two rows.
    QVERIFY(source->heldBytes() < 1024 * 1024);

    // 64 rows of 131168 pixels, 33579008 bytes, reused for every band.
    std::vector<QRgb> band(size_t(131168) * 64);
    std::vector<uchar*> rows(64);
    for (int i = 0; i < 64; ++i)
        rows[size_t(i)] = reinterpret_cast<uchar*>(band.data() + size_t(i) * 131168);
    QVERIFY(source->rewind());
    for (int top = 0; top < 4096; top += 64) {
        QVERIFY(source->readRows(rows.data(), 64));
        const int stored = 4095 - top; // the band's first row, counted from the bottom
        for (int i = 0; i < 64; ++i) {
            const QRgb* row = band.data() + size_t(i) * 131168;
            // Stored rows count from the bottom. The band at top = 4032 with i = 63 reaches y = 0,
            // the bottom row holding the runs of 2.
            const int y = stored - i;
            const QRgb first = y == 0 ? palette[2] : (y == 4001 ? palette[3] : palette[0]);
            QCOMPARE(row[0], first);
            // Column 399 is the last of the 400 pixels of index 2. On stored row 4001 only columns
            // 0 to 2 were coloured, so column 399 there is 0.
            QCOMPARE(row[399], y == 0 ? palette[2] : palette[0]);
            QCOMPARE(row[400], palette[0]);
            QCOMPARE(row[131167], palette[0]);
        }
    }
    QVERIFY(!source->readRows(rows.data(), 1)); // past the bottom
}

void OwnDecodersTest::bitFieldBmp_channelsAreScaledToEightBits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    // Every level of every channel: row 0 red, row 1 green, row 2 blue, row 3 all three.
    const auto ramps = [](const QList<int>& bits, bool alpha) {
        // bits lists the red, green, blue and alpha widths. It is captured by value, so the
        // returned fill outlives the list it was built from.
        return [bits, alpha](int x, int y) {
            // Over 64 columns x mod 2^bits covers every level: once for 6 bits, twice for 5, four
            // times for 4.
            const uint r = uint(x) % (1u << bits[0]);
            const uint g = uint(x) % (1u << bits[1]);
            const uint b = uint(x) % (1u << bits[2]);
            // Alpha varies with both column and row. With 1 bit it alternates every three columns
            // and flips from row to row.
            const uint a = alpha ? uint(x / 3 + y) % (1u << bits[3]) : 0;
            switch (y) {
            case 0:
                return MaskedPixel{r, 0, 0, a};
            case 1:
                return MaskedPixel{0, g, 0, a};
            case 2:
                return MaskedPixel{0, 0, b, a};
            default:
                return MaskedPixel{r, g, b, a};
            }
        };
    };
    // The expected picture scales each packed level with scaled. It is opaque RGB32 unless an
    // alpha channel has bits.
    const auto picture = [&ramps](const QList<int>& bits, bool alpha) {
        QImage image(64, 4, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const auto fill = ramps(bits, alpha);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 64; ++x) {
                const MaskedPixel p = fill(x, y);
                image.setPixel(x, y,
                               qRgba(scaled(p.red, bits[0]), scaled(p.green, bits[1]),
                                     scaled(p.blue, bits[2]),
                                     alpha ? scaled(p.alpha, bits[3]) : 255));
            }
        return image;
    };
    struct Case {
        const char* tag;
        // The size of the info header written into the file; the 52- and 56-byte rows carry three
        // and four masks.
        int headerBytes;
        quint32 compression;
        QList<int> bits;
        QList<quint32> masks;
    };
    const Case cases[] = {
        {"555, no masks", 40, 0, {5, 5, 5, 0}, {}},
        {"565 bit fields", 40, 3, {5, 6, 5, 0}, {0xF800, 0x07E0, 0x001F}},
        {"x444 bit fields", 40, 3, {4, 4, 4, 0}, {0x0F00, 0x00F0, 0x000F}},
        {"56-byte header, 565", 56, 3, {5, 6, 5, 0}, {0xF800, 0x07E0, 0x001F, 0}},
        {"56-byte header, a555", 56, 3, {5, 5, 5, 1}, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {"56-byte header, a444", 56, 3, {4, 4, 4, 4}, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"56-byte header, x444", 56, 3, {4, 4, 4, 0}, {0x0F00, 0x00F0, 0x000F, 0}},
        {"52-byte header, 555", 52, 3, {5, 5, 5, 0}, {0x7C00, 0x03E0, 0x001F}},
    };
    for (const Case& c : cases) {
        // A zero alpha width, as in x444 with an empty fourth mask, means an opaque picture.
        const bool alpha = c.bits[3] > 0;
        QTest::newRow(c.tag) << sixteenBitBmp(c.headerBytes, c.compression, c.bits, c.masks, 64, 4,
                                              ramps(c.bits, alpha))
                             << picture(c.bits, alpha);
    }

    // 32 bits in the 56-byte header, with an alpha mask.
    QImage argb(5, 3, QImage::Format_ARGB32);
    Bmp bmp;
    bmp.headerBytes = 56;
    bmp.width = 5;
    bmp.height = 3;
    bmp.bits = 32;
    bmp.compression = 3;
    bmp.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // 20 bytes per row: five pixels of four bytes each.
    bmp.pixels = formatfixture::bottomUpRows(3, 20, [&argb](int y, uchar* row) {
        for (int x = 0; x < 5; ++x) {
            // All channels stay within 0 to 255, for example an alpha of 60 + 160 + 2 = 222 at
            // most. As a little-endian word, QRgb 0xAARRGGBB is stored as B, G, R, A, matching the
            // masks.
            const QRgb colour = qRgba(x * 50, y * 100, 255 - x * 40, 60 + 40 * x + y);
            // The callback's y is used as the picture's row, so the expected image and the file's
            // pixels describe the same row.
            argb.setPixel(x, y, colour);
            qToLittleEndian(quint32(colour), row + 4 * x);
        }
    });
    QTest::newRow("56-byte header, 32-bit with alpha") << formatfixture::bmpFile(bmp) << argb;
}

void OwnDecodersTest::bitFieldBmp_channelsAreScaledToEightBits()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    checkDecoded(file, "fields.bmp", expected);
}

void OwnDecodersTest::uncompressedBmp_decodesToWhatItsFileHolds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    // 13 pixels of 24 bits: rows of 39 bytes and one of padding, which the last row lacks.
    const QImage picture = gradientImage(13, 5);
    // bits is left at the fixture's default. The 39-byte rows are 13 pixels of three bytes each.
    Bmp rgb;
    rgb.width = 13;
    rgb.height = 5;
    rgb.pixels = formatfixture::bottomUpRows(5, 39, [&picture](int y, uchar* row) {
        for (int x = 0; x < 13; ++x) {
            const QRgb colour = picture.pixel(x, y);
            // Each pixel is stored as blue, green, red.
            row[3 * x] = uchar(qBlue(colour));
            row[3 * x + 1] = uchar(qGreen(colour));
            row[3 * x + 2] = uchar(qRed(colour));
        }
    });
    QTest::newRow("24-bit, the last row without its padding")
        << formatfixture::bmpFile(rgb).chopped(1) << picture.convertToFormat(QImage::Format_RGB32);
    // 32 bits, no compression, a 124-byte header naming an alpha channel.
    const auto withAlpha = [&picture](int alpha) {
        Bmp bmp;
        bmp.headerBytes = 124;
        bmp.width = 13;
        bmp.height = 5;
        bmp.bits = 32;
        bmp.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        // 52 bytes per row: 13 pixels of four bytes, already a multiple of four.
        bmp.pixels = formatfixture::bottomUpRows(5, 52, [&](int y, uchar* row) {
            for (int x = 0; x < 13; ++x)
                qToLittleEndian(quint32((picture.pixel(x, y) & 0xFFFFFF) | quint32(alpha) << 24),
                                row + 4 * x);
        });
        return formatfixture::bmpFile(bmp);
    };
    QTest::newRow("32-bit, alpha named but all 0")
        << withAlpha(0) << picture.convertToFormat(QImage::Format_RGB32);
    QImage halfTransparent = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            halfTransparent.setPixel(x, y, (picture.pixel(x, y) & 0xFFFFFF) | 0x80000000);
    QTest::newRow("32-bit, alpha named and used") << withAlpha(0x80) << halfTransparent;
    // 8 bits of an index, a palette of four colours: indices past it take the last.
    const QList<QList<int>> indices = {{0, 1, 2, 3, 7}, {9, 0, 1, 255, 3}};
    Bmp indexed;
    indexed.width = 5;
    indexed.height = 2;
    indexed.bits = 8;
    indexed.palette = palette;
    indexed.pixels = formatfixture::bottomUpRows(2, 5, [&indices](int y, uchar* row) {
        for (int x = 0; x < 5; ++x)
            row[x] = uchar(indices[y][x]);
    });
    QImage clamped(5, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            clamped.setPixel(x, y, palette[qMin(indices[y][x], 3)]);
    QTest::newRow("8-bit, indices past the palette") << formatfixture::bmpFile(indexed) << clamped;
}

void OwnDecodersTest::uncompressedBmp_decodesToWhatItsFileHolds()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    checkDecoded(file, "picture.bmp", expected);
}

void OwnDecodersTest::colourKeyedPng16_keyIsTransparentAndTheRestOpaque_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    const QSize size(9, 6);
    for (const bool gray : {false, true}) {
        for (const bool interlaced : {false, true}) {
            // A gray key is one sample. The other two entries only keep rgb equal to the key on
            // keyed pixels.
            const quint16 key[3] = {0x1234, gray ? quint16(0x1234) : quint16(0xA0B1),
                                    gray ? quint16(0x1234) : quint16(0x00FF)};
            std::vector<std::vector<quint16>> rows;
            QImage expected(size, QImage::Format_RGBA64);
            for (int y = 0; y < size.height(); ++y) {
                rows.emplace_back();
                for (int x = 0; x < size.width(); ++x) {
                    // Keyed pixels form diagonals: (0,0), (4,0), (3,1), (1,3) and so on.
                    const bool keyed = (x + y) % 4 == 0;
                    // The samples stay within range without wrapping: the largest red is 8 × 7001
                    // + 5 × 313 = 57573, and the smallest blue is 65535 − 45000 − 8 = 20527.
                    quint16 rgb[3] = {quint16(x * 7001 + y * 313), quint16(x * 2999 + 17),
                                      quint16(65535 - y * 9000 - x)};
                    if (gray)
                        rgb[1] = rgb[2] = rgb[0];
                    if (keyed)
                        std::copy(key, key + 3, rgb);
                    // Gray rows hold one sample per pixel; RGB rows hold three.
                    for (int c = 0; c < (gray ? 1 : 3); ++c)
                        rows.back().push_back(rgb[c]);
                    // Keyed pixels are expected fully transparent and every other pixel fully
                    // opaque, at 16 bits per channel.
                    expected.setPixelColor(
                        x, y, QColor::fromRgba64(rgb[0], rgb[1], rgb[2], keyed ? 0 : 65535));
                }
            }
            QByteArray keyChunk;
            for (int c = 0; c < (gray ? 1 : 3); ++c)
                keyChunk.append(char(key[c] >> 8)).append(char(key[c] & 0xFF));
            const QByteArray file = formatfixture::withChunks(
                formatfixture::png16(size, gray ? 0 : 2, interlaced, rows),
                formatfixture::pngChunk("tRNS", keyChunk));
            QTest::addRow("%s%s", gray ? "gray" : "RGB", interlaced ? ", interlaced" : "")
                << file << expected;
        }
    }
}

void OwnDecodersTest::colourKeyedPng16_keyIsTransparentAndTheRestOpaque()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    checkDecoded(file, "keyed.png", expected);
}

void OwnDecodersTest::malformedFile_raisesInvalidPicture_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    Bmp bmp;
    bmp.width = 8;
    bmp.height = 2;
    bmp.bits = 16;
    // Two rows of 8 pixels × 2 bytes fill the pixel data exactly, with no padding needed.
    bmp.pixels = QByteArray(2 * 16, '\x7F');
    const QByteArray whole = formatfixture::bmpFile(bmp);
    // Unlike the 24-bit case above, the missing byte here is pixel data rather than padding.
    QTest::newRow("16-bit bmp one byte short") << whole.chopped(1) << "short.bmp";
    QByteArray offsetPast = whole;
    // Offset 10 holds the BMP pixel-data offset. Setting it to the file's size leaves no pixel
    // bytes after it.
    qToLittleEndian(quint32(whole.size()), offsetPast.data() + 10);
    QTest::newRow("16-bit bmp, data offset at its end") << offsetPast << "offset.bmp";
    QByteArray paletteMissing = rleBmp(8, 2, 8, run(8, 1) + endOfBitmap);
    // Keeps only the 14-byte file header and the 40-byte info header, cutting off the palette.
    paletteMissing.truncate(14 + 40);
    QTest::newRow("run-length bmp without its palette") << paletteMissing << "nopalette.bmp";
    QByteArray topDown = rleBmp(8, 2, 8, run(8, 1) + endOfBitmap);
    // Offset 22 is the height field. A negative height stores rows top-down, which a run-length
    // picture must not use.
    qToLittleEndian(qint32(-2), topDown.data() + 22);
    QTest::newRow("run-length bmp stored top-down") << topDown << "topdown.bmp";
    Bmp deep = bmp;
    deep.headerBytes = 56;
    deep.bits = 64;
    QTest::newRow("56-byte header, 64 bits a pixel") << formatfixture::bmpFile(deep) << "deep.bmp";

    // Four rows of 12 samples are 4 RGB pixels, each equal to the tRNS key.
    std::vector<std::vector<quint16>> rows(4, std::vector<quint16>(12, 0x4321));
    const QByteArray keyed = formatfixture::withChunks(
        formatfixture::png16(QSize(4, 4), 2, false, rows),
        formatfixture::pngChunk("tRNS", QByteArray("\x43\x21\x43\x21\x43\x21", 6)));
    QTest::newRow("keyed 16-bit png cut in its data")
        << keyed.left(keyed.indexOf("IDAT") + 12) << "cut.png";
}

// Decoding and the preview alike; as root too, since nothing here is about permissions.
void OwnDecodersTest::malformedFile_raisesInvalidPicture()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    SandBox box;
    box.writeFile(name, file);
    const QString path = box.path(name);
    // Returns the RuntimeError's number, or 0 when the statement returns normally. Any other
    // exception propagates and fails the test.
    const auto raised = [](const std::function<void()>& statement) {
        try {
            statement();
        } catch (const RuntimeError& error) {
            return error.number();
        }
        return 0;
    };
    QCOMPARE(raised([&] { decodePicture(path); }), int(InvalidPicture));
    QCOMPARE(raised([&] { decodePreview(path, QSize(100, 100)); }), int(InvalidPicture));
    PictureCutter cutter;
    QCOMPARE(raised([&] { cutter.loadPicture(path); }), int(InvalidPicture));
}

void OwnDecodersTest::damagedAnywhere_decodesOrRaises_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sizeAt"); // the width and height fields, 8 bytes
    QTest::newRow("RLE8 with a delta")
        << rleBmp(8, 4, 8,
                  run(8, 1) + run(2, 2) + delta(3, 1) + QByteArray("\0\3\1\2\3\0", 6) + endOfLine
                      + run(8, 1) + endOfBitmap)
        << "runs.bmp" << 18;
    QTest::newRow("RLE4 with absolute indices")
        << rleBmp(8, 4, 4,
                  run(8, 0x12) + endOfLine + QByteArray("\0\5\x31\x20\x30\0", 6) + delta(2, 1)
                      + run(2, 0x33) + endOfBitmap)
        << "runs4.bmp" << 18;
    QTest::newRow("565 bit fields") << sixteenBitBmp(
        40, 3, {5, 6, 5, 0}, {0xF800, 0x07E0, 0x001F}, 6, 3, [](int x, int y) {
            return MaskedPixel{uint(x), uint(y), 3, 0};
        }) << "fields.bmp" << 18;
    QTest::newRow("56-byte header, a444") << sixteenBitBmp(
        56, 3, {4, 4, 4, 4}, {0x0F00, 0x00F0, 0x000F, 0xF000}, 5, 3, [](int x, int y) {
            return MaskedPixel{uint(x), uint(y), 3, 9};
        }) << "v3.bmp" << 18;
    // Three rows of 9 samples are 3 RGB pixels, each equal to the key.
    std::vector<std::vector<quint16>> rows(3, std::vector<quint16>(9, 0x4321));
    QTest::newRow("keyed 16-bit png, interlaced") << formatfixture::withChunks(
        formatfixture::png16(QSize(3, 3), 2, true, rows),
        formatfixture::pngChunk("tRNS", QByteArray("\x43\x21\x43\x21\x43\x21", 6)))
                                                  << "keyed.png" << 16;
}

// Cut short at every byte, and every byte set to 0 and to 255 in turn (offsets, counts,
// masks, run codes): each decodes, or raises 481 or 7; none reads outside the file. The
// size fields are only cleared: a run-length picture claiming millions of pixels is the
// size guard's matter, and decoding it would only take time here.
void OwnDecodersTest::damagedAnywhere_decodesOrRaises()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(int, sizeAt);
    SandBox box;
    const QString path = box.path(name);
    QList<QByteArray> damaged;
    // For each offset the test adds the prefix ending there and a copy with that byte set to 0,
    // plus one with it set to 255 outside the size fields. That gives up to three files per byte.
    for (qsizetype at = 0; at < file.size(); ++at) {
        damaged << file.left(at);
        for (const char value : {'\0', '\xFF'}) {
            if (value != '\0' && at >= sizeAt && at < sizeAt + 8)
                continue;
            QByteArray changed = file;
            changed[at] = value;
            damaged << changed;
        }
    }
    // Every variant is written to the same path in turn, replacing the one before.
    for (const QByteArray& bytes : damaged) {
        box.writeFile(name, bytes);
        try {
            const QImage picture = decodePicture(path);
            // A decode that returns without raising must give an actual picture, not a null one.
            QVERIFY(!picture.isNull());
        } catch (const RuntimeError& error) {
            // The failure message shows the unexpected error number.
            QVERIFY2(error.number() == InvalidPicture || error.number() == OutOfMemory,
                     qPrintable(QString::number(error.number())));
        }
    }
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(OwnDecodersTest)
#include "tst_owndecoders.moc"
