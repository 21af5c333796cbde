/*
 * Saves a picture as a JPEG file by encoding it whole in memory and then writing the bytes
 * atomically. Every failure becomes RuntimeError InvalidCall, whose text carries an imaging status
 * number.
 */
#include "engine/image/jpegwriter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/jpegencoder.h"
#include "engine/platform/atomicfile.h"

#include <new>

namespace pantilo {

namespace {

[[noreturn]] void failWith(int status)
{
    throw RuntimeError(InvalidCall, jpegSaveErrorText(status));
}

QByteArray encodeJpeg(const QImage& picture, int quality)
{
    try {
        return encodeJpegBytes(picture, quality);
    } catch (const JpegEncodeError&) {
        // Only non-memory encoder failures are mapped here; std::bad_alloc passes through to
        // savePictureAsJpeg.
        failWith(ImagingGenericError);
    }
}

} // namespace

QString jpegSaveErrorText(int status)
{
    return QStringLiteral("Cannot save the image. GDI+ Error:") + QString::number(status);
}

int imagingStatusForError(int errorNumber)
{
    switch (errorNumber) {
    case FileNotFound:
    case PathNotFound:
        return ImagingFileNotFound;
    case OutOfMemory:
        return ImagingOutOfMemory;
    default:
        return ImagingFileAccessError;
    }
}

void savePictureAsJpeg(const QImage& picture, const QString& path, quint8 quality)
{
    if (picture.isNull() || path.isEmpty())
        failWith(ImagingInvalidParameter);
    QByteArray bytes;
    try {
        // quality is unsigned, so only the upper bound needs clamping: 255 becomes 100.
        bytes = encodeJpeg(picture, qMin<int>(quality, 100));
    } catch (const std::bad_alloc&) {
        failWith(ImagingOutOfMemory);
    }
    try {
        writeFileAtomically(bytes, path);
    } catch (const RuntimeError& error) {
        // A write error's number becomes a status: not-found errors map to ImagingFileNotFound,
        // OutOfMemory to ImagingOutOfMemory, anything else to a file access error.
        failWith(imagingStatusForError(error.number()));
    }
}

} // namespace pantilo
