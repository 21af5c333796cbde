/*
 * Finds how a picture must be turned to be shown, and applies that turning. An EXIF block, taken
 * here from JPEG files and by pngExifBlock and webpExifBlock from PNG and WebP files, is parsed as
 * a TIFF block whose first directory holds the Orientation tag. That value maps to the image
 * reader's transformation flags, which orientedPicture applies to a decoded picture.
 * pictureTransformation picks the way of reading by the file's sniffed format.
 */
#include "engine/image/decode/exiforientation.h"

#include "engine/image/decode/nativeimagereader.h"
#include "engine/image/formats/exifchunks.h"
#include "engine/image/formats/inputformats.h"
#include "engine/image/formats/jpegsegments.h"
#include "engine/image/formats/tiffdirectory.h"
#include "engine/platform/mappedfile.h"

#include <QImageReader>
#include <QTransform>

namespace pantilo {

namespace {

constexpr quint16 OrientationTag = 0x0112;
constexpr uchar ExifMarker = 0xE1; // APP1
constexpr QByteArrayView ExifMark("Exif\0\0", 6);

} // namespace

// The TIFF block begins right after the six-byte mark. Only the first directory is walked, and the
// callback returns false at the first Orientation entry. An entry that is not a single integer of
// a type tiffIntegerBytes knows leaves 0.
int exifOrientation(QByteArrayView exif)
{
    if (!exif.startsWith(ExifMark))
        return 0;
    const TiffBlock tiff(exif.sliced(ExifMark.size()));
    if (!tiff.valid())
        return 0;
    int orientation = 0;
    walkTiffDirectory(tiff, tiff.firstDirectory(), [&](const TiffEntry& entry) {
        if (entry.tag != OrientationTag)
            return true;
        quint32 value = 0;
        const int bytes = tiffIntegerBytes(entry.type);
        if (entry.count == 1 && bytes != 0 && tiff.read(entry.valueOffset, bytes, value))
            orientation = value >= 1 && value <= 8 ? int(value) : 0;
        return false;
    });
    return orientation;
}

QByteArray jpegExifBlock(const QString& path)
{
    const MappedFile file(path);
    QByteArray exif;
    if (!file.data())
        return exif;
    walkJpegSegments(file.data(), file.size(), JpegWalkDepth::Headers,
                     [&](const JpegSegment& segment) {
                         const QByteArrayView payload(segment.payload, segment.length);
                         if (segment.marker != ExifMarker || !payload.startsWith(ExifMark))
                             return true;
                         // The payload is copied, because it points into the mapping, which is
                         // released when the function returns.
                         exif = payload.toByteArray();
                         return false;
                     });
    // A truncated mapping yields no block at all.
    return file.truncated() ? QByteArray() : exif;
}

QImageIOHandler::Transformations orientationTransformation(int orientation)
{
    // Orientation 1, 0 and any other value fall to the default, no turning; 6 is a quarter turn
    // clockwise.
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImageIOHandler::Transformations jpegTransformation(const QString& path)
{
    return orientationTransformation(exifOrientation(jpegExifBlock(path)));
}

QImageIOHandler::Transformations pngTransformation(const QString& path)
{
    return orientationTransformation(exifOrientation(pngExifBlock(path)));
}

QImageIOHandler::Transformations webpTransformation(const QString& path)
{
    return orientationTransformation(exifOrientation(webpExifBlock(path)));
}

QImageIOHandler::Transformations imageReaderTransformation(const QString& path)
{
    return NativeImageReader(path).reader().transformation();
}

QImageIOHandler::Transformations pictureTransformation(const QString& path)
{
    const InputFormatEntry* format = inputFormatEntry(sniffInputFormat(path));
    // A format without a row in the table falls back to the image reader's own reading.
    return format ? format->transformation(path) : imageReaderTransformation(path);
}

QImage orientedPicture(QImage stored, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return stored;
    // Qt's compound flags are built from Mirror, Flip and Rotate90. Rotate270 is all three, so
    // orientation 8 is mirrored and flipped, a half turn, and then turned a quarter: three
    // quarters in all. Moving the stored picture lets QImage reuse its buffer.
    QImage shown =
        std::move(stored).mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        shown = shown.transformed(QTransform().rotate(90));
    return shown;
}

} // namespace pantilo
