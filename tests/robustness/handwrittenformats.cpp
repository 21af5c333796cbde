// The formats the image library cannot write, written byte by byte.
#include "tests/robustness/hostilefiles.h"
#include "tests/support/jpegfixtures.h"

#include <QtEndian>

#include <vector>

namespace hostile {

namespace {

// Values are stored in little-endian order, as GIF and BMP fields are: quint16 0x0102 becomes the
// bytes 02 01.
template <typename T> void append(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// The index of the quadrant colour nearest to the pixel.
quint8 paletteIndex(QRgb pixel)
{
    int best = 0;
    // The start value exceeds any reachable distance, at most 3 × 255, so the first colour is
    // always taken. Ties keep the lower index.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 4; ++i) {
        const QRgb c = quadrantColour(i);
        const int d = qAbs(qRed(c) - qRed(pixel)) + qAbs(qGreen(c) - qGreen(pixel))
                      + qAbs(qBlue(c) - qBlue(pixel));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return quint8(best);
}

// Bits packed from the least significant end, as GIF's LZW codes are.
class LsbBits {
public:
    // Bits go in lowest first, and a new byte starts whenever m_used wraps to 0: put(5, 3) on an
    // empty buffer gives the byte 0x05 with 3 bits used.
    void put(quint32 value, int width)
    {
        for (int i = 0; i < width; ++i) {
            if (m_used == 0)
                bytes.append('\0');
            if (value >> i & 1)
                bytes[bytes.size() - 1] = char(bytes.back() | (1 << m_used));
            m_used = (m_used + 1) % 8;
        }
    }
    QByteArray bytes;

private:
    // The number of bits filled in the last byte; 0 means the next bit starts a new byte.
    int m_used = 0;
};

// LZW data that a decoder reads with 3-bit codes throughout: a clear code before every
// pair of pixels keeps the code table from growing to 4 bits.
QByteArray gifPixelData(const QImage& frame)
{
    // With a minimum code size of 2, the clear code is 4 and the end code is 5.
    constexpr quint32 clear = 4, end = 5;
    LsbBits bits;
    // Starting at 2 puts a clear code before the very first pixel.
    int sinceClear = 2;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (sinceClear == 2) {
                bits.put(clear, 3);
                sinceClear = 0;
            }
            bits.put(paletteIndex(frame.pixel(x, y)), 3);
            ++sinceClear;
        }
    }
    bits.put(end, 3);
    QByteArray blocks(1, '\2'); // minimum code size
    // Data is cut into sub-blocks of at most 255 bytes, each preceded by its length (300 bytes
    // become 255 and 45), and a zero-length block ends the data.
    for (qsizetype at = 0; at < bits.bytes.size(); at += 255) {
        const QByteArray part = bits.bytes.mid(at, 255);
        blocks.append(char(part.size())).append(part);
    }
    return blocks.append('\0');
}

void appendBmpHeaders(QByteArray& bmp, const QImage& picture, qint32 height, quint16 bits,
                      quint32 compression, quint32 colours, quint32 pixelBytes)
{
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // colour: 4 colours give 70.
    const quint32 offset = 14 + 40 + colours * 4;
    bmp.append("BM");
    // The whole file size is stored here, headers plus pixel data.
    append<quint32>(bmp, offset + pixelBytes);
    append<quint32>(bmp, 0);
    append<quint32>(bmp, offset);
    append<quint32>(bmp, 40);
    append<qint32>(bmp, picture.width());
    append<qint32>(bmp, height);
    append<quint16>(bmp, 1);
    append<quint16>(bmp, bits);
    append<quint32>(bmp, compression);
    append<quint32>(bmp, pixelBytes);
    append<qint32>(bmp, 2835);
    append<qint32>(bmp, 2835);
    append<quint32>(bmp, colours);
    append<quint32>(bmp, 0);
    for (quint32 i = 0; i < colours; ++i)
        append<quint32>(bmp, quadrantColour(int(i)) & 0xffffff); // blue, green, red, 0
}

} // namespace

// frames must hold at least one picture, because the first frame sets the screen size.
QByteArray gif(const QList<QImage>& frames)
{
    const QImage& first = frames.first();
    QByteArray bytes("GIF89a");
    append<quint16>(bytes, quint16(first.width()));
    append<quint16>(bytes, quint16(first.height()));
    bytes.append(char(0x91)).append('\0').append('\0'); // global table of 4 colours
    for (int i = 0; i < 4; ++i) {
        const QRgb c = quadrantColour(i);
        bytes.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    // The looping extension is added only for animations, so a single frame stays a still picture.
    if (frames.size() > 1)
        bytes.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19));
    for (const QImage& frame : frames) {
        bytes.append(QByteArray("\x21\xf9\x04\x04\x0a\0\0\0", 8)); // 1/10 s, keep the frame
        bytes.append('\x2c');
        // Each frame sits at 0, 0 at its full size with no local colour table, so it uses the
        // global four colours.
        append<quint16>(bytes, 0);
        append<quint16>(bytes, 0);
        append<quint16>(bytes, quint16(frame.width()));
        append<quint16>(bytes, quint16(frame.height()));
        bytes.append('\0');
        bytes.append(gifPixelData(frame));
    }
    return bytes.append('\x3b');
}

QByteArray gifWithData(int width, int height, int dataBytes)
{
    QByteArray bytes("GIF89a");
    append<quint16>(bytes, quint16(width));
    append<quint16>(bytes, quint16(height));
    // 12 filler bytes fill the 4-colour global table of 3 bytes per colour.
    bytes.append(char(0x91)).append('\0').append('\0').append(12, '\x40');
    bytes.append('\x2c');
    // One zero quint32 covers both 16-bit fields, left and top.
    append<quint32>(bytes, 0);
    append<quint16>(bytes, quint16(width));
    append<quint16>(bytes, quint16(height));
    bytes.append('\0').append('\2'); // no local table; minimum code size 2
    // dataBytes is split into sub-blocks of at most 255 bytes; zero gives no blocks at all.
    for (int left = dataBytes; left > 0; left -= 255) {
        const int block = qMin(left, 255);
        bytes.append(char(block)).append(block, '\x55');
    }
    return bytes.append('\0').append('\x3b');
}

QByteArray rle8Bmp(const QImage& picture)
{
    QByteArray pixels;
    // Rows are written bottom row first. A run is capped at 255 because its count is one byte,
    // e.g. a 24-pixel row of two colour halves gives two runs of 12.
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width();) {
            const quint8 index = paletteIndex(picture.pixel(x, y));
            int run = 1;
            while (x + run < picture.width() && run < 255
                   && paletteIndex(picture.pixel(x + run, y)) == index)
                ++run;
            pixels.append(char(run)).append(char(index));
            x += run;
        }
        pixels.append('\0').append('\0'); // end of line
    }
    pixels.append('\0').append('\1'); // end of bitmap
    QByteArray bmp;
    appendBmpHeaders(bmp, picture, picture.height(), 8, 1, 4, quint32(pixels.size()));
    return bmp + pixels;
}

QByteArray topDownBmp(const QImage& picture)
{
    // Each row is padded to a multiple of 4 bytes: width 24 gives 72, width 5 gives 15 rounded up
    // to 16.
    const int stride = (picture.width() * 3 + 3) / 4 * 4;
    QByteArray pixels;
    for (int y = 0; y < picture.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        pixels.append(row.leftJustified(stride, '\0'));
    }
    QByteArray bmp;
    // The negative height marks the rows as stored top-down.
    appendBmpHeaders(bmp, picture, -picture.height(), 24, 0, 0, quint32(pixels.size()));
    return bmp + pixels;
}

QByteArray cmykJpeg(const QImage& picture)
{
    jpegfixture::Compression settings;
    settings.width = picture.width();
    settings.height = picture.height();
    settings.space = JCS_CMYK;
    settings.quality = 95;
    // One buffer is refilled for each row y, so each pointer returned is valid only until the next
    // call.
    std::vector<uchar> row(size_t(picture.width()) * 4);
    return jpegfixture::compressToMemory(settings, [&](int y) {
        // Inverted CMYK with no black, as photo software stores it: the values are R, G, B.
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            row[size_t(x) * 4] = uchar(qRed(c));
            row[size_t(x) * 4 + 1] = uchar(qGreen(c));
            row[size_t(x) * 4 + 2] = uchar(qBlue(c));
            row[size_t(x) * 4 + 3] = 255;
        }
        return row.data();
    });
}

} // namespace hostile
