/*
 * Builds a bottom-up 24-bit BMP file in memory. bmpHeader fills the 14-byte file header and the
 * 40-byte info header, and packBmpRow turns each row into padded blue, green and red bytes.
 * writeBmp places the rows below the header and writes the file atomically. Pictures first pass
 * through opaquePixels, so rows arrive as 32-bit RGB or ARGB, or as 8-bit gray.
 */
#include "engine/image/encode/bmpwriter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/opaquepixels.h"
#include "engine/platform/atomicfile.h"

#include <QtEndian>

#include <new>

namespace pantilo {

namespace {

constexpr int BmpFileHeaderBytes = 14;
constexpr int BmpInfoHeaderBytes = 40;

void putLittle32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

qint64 bmpStride(int width)
{
    // Rounds three bytes a pixel up to a multiple of four: width 5 gives 15 bytes, then 16.
    return (qint64(width) * 3 + 3) / 4 * 4;
}

QByteArray bmpHeader(QSize size, QSize dotsPerMeter)
{
    const int dataOffset = BmpFileHeaderBytes + BmpInfoHeaderBytes;
    const qint64 imageBytes = bmpStride(size.width()) * size.height();
    QByteArray header(dataOffset, '\0');
    header[0] = 'B';
    header[1] = 'M';
    // Offset 2 holds the whole file size and offset 10 where the pixels start. The positive height
    // at offset 22 means the rows are stored bottom-up.
    putLittle32(header, 2, quint32(dataOffset + imageBytes));
    putLittle32(header, 10, quint32(dataOffset));
    putLittle32(header, 14, BmpInfoHeaderBytes);
    putLittle32(header, 18, quint32(size.width()));
    putLittle32(header, 22, quint32(size.height()));
    header[26] = 1;  // planes
    header[28] = 24; // bits a pixel
    putLittle32(header, 34, quint32(imageBytes));
    putLittle32(header, 38, quint32(dotsPerMeter.width()));
    putLittle32(header, 42, quint32(dotsPerMeter.height()));
    return header;
}

void packBmpRow(const uchar* in, QImage::Format format, int width, uchar* out)
{
    // A gray value is repeated into all three channels.
    if (format == QImage::Format_Grayscale8) {
        for (int x = 0; x < width; ++x, out += 3)
            out[0] = out[1] = out[2] = in[x];
        return;
    }
    const auto* pixels = reinterpret_cast<const QRgb*>(in);
    for (int x = 0; x < width; ++x, out += 3) {
        out[0] = uchar(qBlue(pixels[x]));
        out[1] = uchar(qGreen(pixels[x]));
        out[2] = uchar(qRed(pixels[x]));
    }
}

void writeBmp(const QImage& picture, const QString& path)
{
    const QImage rows = opaquePixels(picture);
    // A null result from a non-null picture is reported as lack of memory.
    if (rows.isNull())
        throw RuntimeError(picture.isNull() ? InvalidPicture : OutOfMemory);
    const qint64 stride = bmpStride(rows.width());
    const QByteArray header =
        bmpHeader(rows.size(), QSize(rows.dotsPerMeterX(), rows.dotsPerMeterY()));
    QByteArray bytes;
    try {
        // The header and all padded rows go into one zeroed buffer, so padding bytes are written
        // as zero.
        bytes = QByteArray(qsizetype(header.size() + stride * rows.height()), '\0');
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
    bytes.replace(0, header.size(), header);
    auto* pixels = reinterpret_cast<uchar*>(bytes.data()) + header.size();
    for (int y = 0; y < rows.height(); ++y) // stored bottom-up
        packBmpRow(rows.constScanLine(y), rows.format(), rows.width(),
                   pixels + (rows.height() - 1 - y) * stride);
    writeFileAtomically(bytes, path);
}

} // namespace pantilo
