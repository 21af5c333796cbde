#include "engine/image/decode/previewdecoder.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/decode/jpegrowsource.h"
#include "engine/image/decode/nativeimagereader.h"
#include "engine/image/decode/owndecoder.h"
#include "engine/image/formats/inputformats.h"
#include "engine/image/jpegerrors.h"
#include "engine/platform/regularfile.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <cerrno>
#include <cstdio>
#include <new>

namespace pantilo {

namespace {

constexpr int Eighths = 8;

// libjpeg-turbo writes 32-bit pixels in the byte order of the image class's RGB32 format
// and fills the unused byte with 0xFF, so rows go straight into the picture.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE Rgb32Space = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE Rgb32Space = JCS_EXT_XRGB;
#endif

bool turnsSideways(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

QSize shrunkToFit(const QSize& size, const QSize& bound)
{
    if (size.width() <= bound.width() && size.height() <= bound.height())
        return size;
    return size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// One libjpeg decoder over one file. The routines that call into libjpeg come back here
// through the jump of `errors` and hold nothing with a destructor in their own frames.
struct JpegReading {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    FILE* file = nullptr;
    bool created = false;
    bool colourSpaceKnown = false; // YCbCr, RGB or gray: what this decoder writes itself

    ~JpegReading()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

// Reads the header and sets the scale for storedBound; false when libjpeg gave up.
bool prepareJpeg(JpegReading& reading, const QSize& storedBound)
{
    reading.info.err = installJpegErrors(reading.errors);
    if (setjmp(reading.errors.jump))
        return false;
    jpeg_create_decompress(&reading.info);
    reading.created = true;
    jpeg_stdio_src(&reading.info, reading.file);
    jpeg_read_header(&reading.info, TRUE);
    const J_COLOR_SPACE space = reading.info.jpeg_color_space;
    reading.colourSpaceKnown = space == JCS_YCbCr || space == JCS_RGB || space == JCS_GRAYSCALE;
    if (!reading.colourSpaceKnown)
        return true;
    reading.info.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : Rgb32Space;
    reading.info.scale_num = unsigned(jpegScaleEighths(
        QSize(int(reading.info.image_width), int(reading.info.image_height)), storedBound));
    reading.info.scale_denom = Eighths;
    jpeg_calc_output_dimensions(&reading.info);
    return true;
}

// Decodes into image, which it sizes; false when libjpeg gave up or memory ran out.
bool readJpegRows(JpegReading& reading, QImage& image)
{
    if (setjmp(reading.errors.jump))
        return false;
    jpeg_start_decompress(&reading.info);
    image = QImage(int(reading.info.output_width), int(reading.info.output_height),
                   reading.info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                 : QImage::Format_RGB32);
    if (image.isNull()) {
        reading.errors.outOfMemory = true;
        return false;
    }
    while (reading.info.output_scanline < reading.info.output_height) {
        JSAMPROW row = image.scanLine(int(reading.info.output_scanline));
        jpeg_read_scanlines(&reading.info, &row, 1);
    }
    return true;
}

RuntimeError jpegFailure(const JpegReading& reading)
{
    return RuntimeError(reading.errors.outOfMemory ? OutOfMemory : InvalidPicture);
}

// The reduced picture in stored orientation; null when libjpeg does not write this
// file's colour space (CMYK), which the image reader then decodes.
QImage decodeJpegReduced(const QString& path, const QSize& storedBound, QSize& storedSize)
{
    JpegReading reading;
    reading.file = openRegularFileStream(path);
    if (!reading.file)
        throw RuntimeError(errorNumberForErrno(errno));
    if (!prepareJpeg(reading, storedBound))
        throw jpegFailure(reading);
    if (!reading.colourSpaceKnown)
        return QImage();
    storedSize = QSize(int(reading.info.image_width), int(reading.info.image_height));
    // A progressive file holds all its coefficients, whatever the scale it is read at.
    if (!pictureFitsInMemory(coefficientBufferBytes(reading.info), availableMemoryBytes()))
        throw RuntimeError(OutOfMemory);
    guardDecodedSize(QSize(int(reading.info.output_width), int(reading.info.output_height)),
                     QImage::Format_RGB32);
    QImage image;
    if (!readJpegRows(reading, image))
        throw jpegFailure(reading);
    return image;
}

// The whole picture in stored orientation from the program's own decoder, which cannot
// decode reduced.
QImage readOwn(const OwnDecoder& decoder, QSize& storedSize)
{
    guardDecodedSize(decoder.size(), decoder.format());
    QImage image;
    try {
        image = decoder.read();
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
    if (image.isNull())
        throw RuntimeError(InvalidPicture);
    storedSize = image.size();
    return image;
}

// The reduced picture in stored orientation through the image reader.
QImage readReduced(QImageReader& reader, const QSize& storedBound, QSize& storedSize)
{
    reader.setAutoTransform(false);
    guardDecodedSize(reader); // plugins that cannot decode reduced hold the whole picture
    storedSize = reader.size();
    if (storedSize.isValid())
        reader.setScaledSize(shrunkToFit(storedSize, storedBound));
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
    if (image.isNull())
        throw RuntimeError(reader.error() == QImageReader::FileNotFoundError ? FileNotFound
                                                                             : InvalidPicture);
    if (!storedSize.isValid())
        storedSize = image.size();
    return image;
}

} // namespace

int jpegScaleEighths(const QSize& storedSize, const QSize& bound)
{
    const QSize fit = shrunkToFit(storedSize, bound);
    for (int eighths = 1; eighths < Eighths; ++eighths) {
        // libjpeg rounds a scaled dimension up.
        const qint64 width = (qint64(storedSize.width()) * eighths + Eighths - 1) / Eighths;
        const qint64 height = (qint64(storedSize.height()) * eighths + Eighths - 1) / Eighths;
        if (width >= fit.width() && height >= fit.height())
            return eighths;
    }
    return Eighths;
}

PreviewPicture decodePreview(const QString& path, const QSize& bound)
{
    // A folder, a named pipe or a device is no picture; reading a pipe could wait forever.
    checkRegularFile(path);
    // A small file that claims a huge picture is refused before anything is allocated.
    checkDataSuffices(path);
    const bool jpeg = sniffInputFormat(path) == InputFormat::Jpeg;
    // The run refuses a JPEG file that is cut short or malformed; so does the preview,
    // instead of showing the grey that libjpeg fills in.
    if (jpeg && examineJpegFile(path) != JpegShape::Complete)
        throw RuntimeError(InvalidPicture);
    const QImageIOHandler::Transformations transformation = pictureTransformation(path);
    const QSize storedBound = turnsSideways(transformation) ? bound.transposed() : bound;
    QSize storedSize;
    QImage image;
    if (jpeg)
        image = decodeJpegReduced(path, storedBound, storedSize);
    if (image.isNull()) {
        const std::unique_ptr<OwnDecoder> own = openOwnDecoder(path);
        NativeImageReader file(path);
        image =
            own ? readOwn(*own, storedSize) : readReduced(file.reader(), storedBound, storedSize);
    }
    // libjpeg's scale gives a picture at least as large as the fit; bring it down to it.
    const QSize fit = shrunkToFit(image.size(), storedBound);
    if (fit != image.size())
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {orientedPicture(std::move(image), transformation),
            turnsSideways(transformation) ? storedSize.transposed() : storedSize};
}

} // namespace pantilo
