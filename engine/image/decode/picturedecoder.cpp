#include "engine/image/decode/picturedecoder.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/jpegrowsource.h"
#include "engine/image/decode/pngrowsource.h"
#include "engine/image/decode/turnedrowsource.h"
#include "engine/platform/pathroutines.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>

#include <new>

namespace pantilo {

namespace {

// The rows of a file that can be streamed, as stored: a JPEG file or a plain PNG file.
// Null for any other.
std::unique_ptr<RowSource> openStoredRowSource(const QString& path)
{
    if (hasJpegSignature(path)) {
        auto source = std::make_unique<JpegRowSource>(path);
        return source->streamable() ? std::move(source) : nullptr;
    }
    return PngRowSource::open(path);
}

} // namespace

void checkPictureFile(const QString& path)
{
    if (!pathExists(path))
        throw RuntimeError(FileNotFound);
    if (!QFileInfo(path).isFile())
        throw RuntimeError(InvalidPicture);
    checkDataSuffices(path);
}

std::unique_ptr<RowSource> openRowSource(const QString& path)
{
    std::unique_ptr<RowSource> source = openStoredRowSource(path);
    if (!source)
        return nullptr;
    const QImageIOHandler::Transformations turning = QImageReader(path).transformation();
    if (turning == QImageIOHandler::TransformationNone)
        return source;
    return std::make_unique<TurnedRowSource>(std::move(source), turning);
}

QImage decodePicture(const QString& path, int rows, int columns)
{
    checkPictureFile(path);
    QImageReader::setAllocationLimit(0);
    QImageReader reader(path);
    reader.setAutoTransform(true); // cut the picture as it is shown
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    guardPeakBytes(
        wholePicturePeakBytes(reader.size(), headerFormat(reader), rows, columns, turned));
    QImage picture;
    try {
        picture = reader.read();
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
    if (picture.isNull())
        throw RuntimeError(reader.error() == QImageReader::FileNotFoundError ? FileNotFound
                                                                             : InvalidPicture);
    return picture;
}

QImage decodePicture(const QString& path)
{
    return decodePicture(path, 1, 1);
}

QByteArray sourceIccProfile(const QString& path, const QImage& decoded)
{
    if (hasJpegSignature(path))
        return jpegIccProfile(path);
    const QByteArray format = QImageReader::imageFormat(path);
    if (format == "png")
        return pngIccProfile(path);
    // Only these decoders set a colour space from a profile in the file alone; others may
    // make one up from other chunks, which no profile in the file stands for.
    if (format == "tiff" || format == "webp")
        return decoded.colorSpace().iccProfile();
    return {};
}

} // namespace pantilo
