/*
 * Turns JPEG saving into the program's run-time errors. Encoder failures, lack of memory and
 * file-write errors are each mapped to an imaging status number. failJpegSave and
 * failJpegFileWrite then raise InvalidCall with that number in the message text.
 */
#include "engine/image/encode/jpegwriter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/platform/atomicfile.h"

#include <new>

namespace pantilo {

namespace {

// JpegEncodeError becomes the generic status here; bad_alloc passes on to the caller.
QByteArray encodeJpeg(const QImage& picture, int quality, const QByteArray& iccProfile)
{
    try {
        return encodeJpegBytes(picture, quality, iccProfile);
    } catch (const JpegEncodeError&) {
        failJpegSave(ImagingGenericError);
    }
}

} // namespace

void failJpegSave(int status)
{
    throw RuntimeError(InvalidCall, jpegSaveErrorText(status));
}

void failJpegFileWrite(const RuntimeError& writeError)
{
    throw RuntimeError(InvalidCall, jpegSaveErrorText(imagingStatusForError(writeError.number())),
                       writeError.systemError());
}

QString jpegSaveErrorText(int status)
{
    return QStringLiteral("Cannot save the image. GDI+ Error:") + QString::number(status);
}

// Maps only the run-time error number to a status; the system error travels separately in
// failJpegFileWrite.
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

void savePictureAsJpeg(const QImage& picture, const QString& path, quint8 quality,
                       const QByteArray& iccProfile)
{
    if (picture.isNull() || path.isEmpty())
        failJpegSave(ImagingInvalidParameter);
    QByteArray bytes;
    try {
        // Qualities from 101 to 255 are lowered to 100 here before encoding.
        bytes = encodeJpeg(picture, qMin<int>(quality, 100), iccProfile);
    } catch (const std::bad_alloc&) {
        failJpegSave(ImagingOutOfMemory);
    }
    // Encoding is complete before the write starts, so a failed encode never touches the file.
    try {
        writeFileAtomically(bytes, path);
    } catch (const RuntimeError& error) {
        failJpegFileWrite(error);
    }
}

} // namespace pantilo
