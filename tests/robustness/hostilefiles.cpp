/*
 * Shared builders and probes: the quadrant colours and picture, encoding through QImageWriter,
 * truncation and seeded bit flips, and readers of single header bytes of PNG and JPEG data. The
 * JPEG helpers use one segment walker to find the frame header, which jpegClaiming also rewrites
 * in place to claim a different size.
 */
#include "tests/robustness/hostilefiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace hostile {

QRgb quadrantColour(int quadrant)
{
    static const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                   qRgb(255, 255, 255)};
    // Masking with 3 folds any index into 0 to 3: 5 gives green.
    return colours[quadrant & 3];
}

QImage quadrants(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             quadrantColour((x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0)));
    return picture;
}

QByteArray encoded(const QImage& picture, const char* format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(95);
    writer.write(picture);
    return bytes;
}

QByteArray truncated(const QByteArray& bytes, double fraction)
{
    // Fractions round down: 0.5 of 101 bytes keeps 50.
    return bytes.left(qsizetype(double(bytes.size()) * fraction));
}

QByteArray bitFlipped(const QByteArray& bytes, quint32 seed, int count)
{
    // The first 16 bytes are never flipped, and an input of 16 bytes or fewer comes back
    // unchanged.
    constexpr qsizetype kept = 16;
    QByteArray flipped = bytes;
    if (flipped.size() <= kept)
        return flipped;
    quint32 state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The position always falls in [16, size), and the low 3 bits of the state pick the bit to
        // flip. The same seed gives the same positions.
        const qsizetype at = kept + qsizetype(state >> 8) % (flipped.size() - kept);
        flipped[at] = char(flipped[at] ^ (1 << (state & 7)));
    }
    return flipped;
}

int pngBitDepth(const QByteArray& png)
{
    // Byte 24 is the bit depth: 8 signature bytes, 4 length, 4 type, 4 width and 4 height. Byte 25
    // is the colour type; -1 means the data is too short.
    return png.size() > 25 ? quint8(png[24]) : -1;
}
int pngColourType(const QByteArray& png)
{
    return png.size() > 25 ? quint8(png[25]) : -1;
}

namespace {

// The offset of the first frame header (SOF0 to SOF2) of a JPEG, walking its segments.
qsizetype jpegFrameAt(const QByteArray& jpeg)
{
    // The walk starts past the first two bytes, and each segment's length counts its own two
    // length bytes, so the next marker is at at + 2 + length. It stops at a byte other than 0xff
    // or when no full marker and length fit, returning -1.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff) {
        const int marker = quint8(jpeg[at + 1]);
        if (marker >= 0xc0 && marker <= 0xc2)
            return at;
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return -1;
}

} // namespace

QByteArray jpegClaiming(quint16 width, quint16 height, bool progressive)
{
    QByteArray jpeg = encoded(quadrants(16, 16), "JPEG", progressive);
    const qsizetype frame = jpegFrameAt(jpeg);
    if (frame >= 0) {
        // In the frame header, height sits at offset 5 and width at 7, after marker, length and
        // precision. With no frame found, the JPEG is returned unchanged.
        qToBigEndian(height, jpeg.data() + frame + 5);
        qToBigEndian(width, jpeg.data() + frame + 7);
    }
    return jpeg;
}

QByteArray jpegWithData(int blocksAcross, qsizetype dataBytes)
{
    QByteArray jpeg("\xFF\xD8\xFF\xC0\0\x0B\x08\0\x08", 9);
    char width[2];
    // The width is 8 pixels per block: 80 blocks give 640.
    qToBigEndian(quint16(8 * blocksAcross), width);
    jpeg.append(width, 2).append("\x01\x01\x11\0", 4);   // one component, 1 × 1
    jpeg.append("\xFF\xDA\0\x08\x01\x01\0\0\x3F\0", 10); // its scan, coefficients 0 to 63
    return jpeg.append(QByteArray(dataBytes, '\x55')).append("\xFF\xD9", 2);
}

int jpegFrameMarker(const QByteArray& jpeg)
{
    const qsizetype at = jpegFrameAt(jpeg);
    return at < 0 ? -1 : quint8(jpeg[at + 1]);
}

int jpegComponents(const QByteArray& jpeg)
{
    const qsizetype at = jpegFrameAt(jpeg);
    // The component count is the byte at offset 9 of the frame header, or -1 when that lies
    // outside the data.
    return at < 0 || at + 9 >= jpeg.size() ? -1 : quint8(jpeg[at + 9]);
}

} // namespace hostile
