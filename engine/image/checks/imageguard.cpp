#include "engine/image/checks/imageguard.h"

#include "engine/errors/runtimeerror.h"

#include <limits>
#include <type_traits>

namespace pantilo {

namespace {

constexpr qint64 Saturated = std::numeric_limits<qint64>::max();

qint64 saturatedSum(std::initializer_list<qint64> terms)
{
    qint64 sum = 0;
    for (const qint64 term : terms) {
        if (term > Saturated - sum)
            return Saturated;
        sum += term;
    }
    return sum;
}

qint64 saturatedProduct(qint64 a, qint64 b)
{
    return b != 0 && a > Saturated / b ? Saturated : a * b;
}

// libjpeg's compressor keeps a few MCU rows of the cell's width (colour conversion,
// downsampling, coefficients), well under 64 bytes a pixel of its width, and an output
// buffer.
constexpr qint64 EncoderBytesPerColumn = 64;
constexpr qint64 EncoderFixedBytes = 256 * 1024;

} // namespace

qint64 decodedPictureBytes(const QSize& size, QImage::Format format)
{
    if (size == QSize()) // not known from the header
        return 0;
    // A header may give a negative height (a BMP stored top-down): the rows are there all
    // the same.
    const qint64 width = qAbs(qint64(size.width()));
    const qint64 height = qAbs(qint64(size.height()));
    if (width == 0 || height == 0)
        return 0;
    const int bitsPerPixel =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (width * qMax(bitsPerPixel, 1) + 31) / 32 * 4;
    return saturatedProduct(bytesPerLine, height);
}

qint64 wholePicturePeakBytes(const QSize& size, QImage::Format format, int rows, int columns,
                             bool turned)
{
    const qint64 picture = decodedPictureBytes(size, format);
    if (picture == 0)
        return 0;
    const QSize cell(qMax(1, qAbs(size.width()) / qMax(columns, 1)),
                     qMax(1, qAbs(size.height()) / qMax(rows, 1)));
    const qint64 cell32 = decodedPictureBytes(cell, QImage::Format_RGB32);
    const qint64 decoding = saturatedProduct(picture, turned ? 2 : 1);
    // The writers take 32-bit (A)RGB and 8-bit gray cells as they are; others are converted.
    // A format not known from the header counts as 32 bits, as the readers decode it.
    const bool converted = format != QImage::Format_Invalid && format != QImage::Format_RGB32
                           && format != QImage::Format_ARGB32
                           && format != QImage::Format_Grayscale8;
    // The encoded bytes of a cell are at most its 24-bit pixels (BMP) and its palette.
    const qint64 writing = saturatedSum({picture, converted ? cell32 : 0, cell32 / 4 * 3 + 1024});
    return saturatedSum({qMax(decoding, writing), ProgramOverheadBytes});
}

qint64 streamedPeakBytes(const QSize& size, QImage::Format format, int rows, int columns,
                         int rowsKept)
{
    Q_UNUSED(rows)
    if (decodedPictureBytes(size, format) == 0)
        return 0;
    const qint64 strip =
        decodedPictureBytes(QSize(size.width(), qMin(qAbs(size.height()), StripRows)), format);
    if (strip == 0)
        return 0;
    const qint64 encoders =
        saturatedSum({saturatedProduct(qAbs(qint64(size.width())), EncoderBytesPerColumn),
                      saturatedProduct(qMax(columns, 1), EncoderFixedBytes)});
    const qint64 kept =
        rowsKept > 0 ? decodedPictureBytes(QSize(size.width(), rowsKept), format) : 0;
    return saturatedSum({saturatedProduct(strip, 2), encoders, kept, ProgramOverheadBytes});
}

bool pictureFitsInMemory(qint64 peakBytes, qint64 availableBytes)
{
    return peakBytes <= availableBytes / 2;
}

QImage::Format headerFormat(QImageReader& reader)
{
    // Taken as a number first: loading an out-of-range value as the enum is undefined.
    const auto number = static_cast<std::underlying_type_t<QImage::Format>>(reader.imageFormat());
    return number > 0 && number < QImage::NImageFormats ? static_cast<QImage::Format>(number)
                                                        : QImage::Format_Invalid;
}

void guardPeakBytes(qint64 peakBytes)
{
    if (peakBytes > 0 && !pictureFitsInMemory(peakBytes, availableMemoryBytes()))
        throw RuntimeError(OutOfMemory);
}

void guardDecodedSize(const QSize& size, QImage::Format format)
{
    guardPeakBytes(decodedPictureBytes(size, format));
}

void guardDecodedSize(QImageReader& reader)
{
    guardDecodedSize(reader.size(), headerFormat(reader));
}

} // namespace pantilo
