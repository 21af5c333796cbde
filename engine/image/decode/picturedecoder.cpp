/*
 * Decodes picture files whole or as streamed rows, and reads their shown size and colour profile.
 * Each entry point sniffs the format and looks up its entry in the input format table, which
 * supplies the row source, own decoder and profile reader. decodePicture checks the file and
 * prefers an own decoder over Qt's reader. It guards the peak memory before decoding and applies
 * the orientation afterwards, turning lack of memory into OutOfMemory. Row sources are wrapped in
 * a TurnedRowSource when the orientation turns the picture.
 */
#include "engine/image/decode/picturedecoder.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/decode/nativeimagereader.h"
#include "engine/image/decode/owndecoder.h"
#include "engine/image/decode/turnedrowsource.h"
#include "engine/image/formats/inputformats.h"
#include "engine/platform/regularfile.h"

#include <QImageReader>

#include <new>

namespace pantilo {

namespace {

// The rows of a file that can be streamed, as stored, by its format's row source. Null for
// any other.
std::unique_ptr<RowSource> openStoredRowSource(const QString& path)
{
    const InputFormatEntry* format = inputFormatEntry(sniffInputFormat(path));
    return format && format->openRows ? format->openRows(path) : nullptr;
}

// The picture as stored, through the image reader (no allocation limit); raises 53 or 481
// when it cannot be decoded.
QImage readStoredPicture(const QString& path, int rows, int columns, bool turned)
{
    // setAllocationLimit is static, so this lifts Qt's limit for every reader in the program;
    // guardPeakBytes judges the size instead.
    QImageReader::setAllocationLimit(0);
    NativeImageReader file(path);
    QImageReader& reader = file.reader();
    reader.setAutoTransform(false); // the program turns it, as it reads the orientation
    // Judged from the header before read() allocates anything.
    guardPeakBytes(
        wholePicturePeakBytes(reader.size(), headerFormat(reader), rows, columns, turned));
    QImage picture = reader.read();
    if (picture.isNull())
        throw RuntimeError(reader.error() == QImageReader::FileNotFoundError ? FileNotFound
                                                                             : InvalidPicture);
    return picture;
}

} // namespace

void checkPictureFile(const QString& path)
{
    // The file's kind is checked first, so a pipe or a device is refused before its data is read.
    checkRegularFile(path);
    checkDataSuffices(path);
}

std::unique_ptr<RowSource> openRowSource(const QString& path)
{
    std::unique_ptr<RowSource> source = openStoredRowSource(path);
    if (!source)
        return nullptr;
    const QImageIOHandler::Transformations turning = pictureTransformation(path);
    if (turning == QImageIOHandler::TransformationNone)
        return source;
    // The stored source moves into the TurnedRowSource, which gives its rows as shown.
    return std::make_unique<TurnedRowSource>(std::move(source), turning);
}

QImage decodePicture(const QString& path, int rows, int columns)
{
    checkPictureFile(path);
    const QImageIOHandler::Transformations turning = pictureTransformation(path);
    const bool turned = turning != QImageIOHandler::TransformationNone;
    QImage stored;
    try {
        // An own decoder knows its format before decoding, so the guard judges it just as it
        // judges a file for the image reader.
        if (const std::unique_ptr<OwnDecoder> own = openOwnDecoder(path)) {
            guardPeakBytes(
                wholePicturePeakBytes(own->size(), own->format(), rows, columns, turned));
            stored = own->read();
            if (stored.isNull())
                throw RuntimeError(InvalidPicture);
        } else {
            stored = readStoredPicture(path, rows, columns, turned);
        }
        return orientedPicture(std::move(stored), turning);
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
}

QImage decodePicture(const QString& path)
{
    return decodePicture(path, 1, 1);
}

QSize shownPictureSize(const QString& path)
{
    // The image reader reads a header without decoding; the program's own decoders read
    // the ones it refuses.
    QSize stored = NativeImageReader(path).reader().size();
    try {
        // The own decoder is tried only when the image reader finds no size; a RuntimeError from
        // it yields an invalid size.
        const std::unique_ptr<OwnDecoder> own = stored.isValid() ? nullptr : openOwnDecoder(path);
        if (own)
            stored = own->size();
    } catch (const RuntimeError&) {
        return {};
    }
    // Rotate90 is set for every orientation that lays the picture on its side, whose width and
    // height swap: 4000×3000 stored shows as 3000×4000.
    const bool sideways =
        pictureTransformation(path).testFlag(QImageIOHandler::TransformationRotate90);
    return sideways ? stored.transposed() : stored;
}

QByteArray sourceIccProfile(const QString& path, const QImage& decoded)
{
    const InputFormatEntry* format = inputFormatEntry(sniffInputFormat(path));
    return format && format->iccProfile ? format->iccProfile(path, decoded) : QByteArray();
}

} // namespace pantilo
