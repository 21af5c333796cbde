#include "engine/image/decode/exiforientation.h"

#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/nativeimagereader.h"
#include "engine/platform/regularfile.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

namespace pantilo {

namespace {

constexpr quint16 OrientationTag = 0x0112;
constexpr uchar ExifMarker = 0xE1; // APP1
constexpr uchar ScanMarker = 0xDA;
constexpr uchar EndMarker = 0xD9;
constexpr qsizetype ExifMarkLength = 6; // "Exif\0\0"
// A file with more segments than this before its scan is not worth reading further.
constexpr int MostSegments = 4096;

// A number of `bytes` bytes at offset of a TIFF block in its byte order; false where the
// block ends first.
bool readNumber(QByteArrayView tiff, qint64 offset, int bytes, quint32& value)
{
    if (offset < 0 || offset + bytes > tiff.size())
        return false;
    const auto* at = reinterpret_cast<const uchar*>(tiff.data() + offset);
    const bool big = tiff[0] == 'M';
    switch (bytes) {
    case 1:
        value = at[0];
        break;
    case 2:
        value = big ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
        break;
    default:
        value = big ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
    }
    return true;
}

// Bytes of one value of an integer TIFF type (BYTE, SHORT, LONG, their signed twins); 0
// for any other type.
int integerBytes(quint32 type)
{
    switch (type) {
    case 1:
    case 6:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
        return 4;
    default:
        return 0;
    }
}

} // namespace

int exifOrientation(QByteArrayView exif)
{
    if (exif.size() < ExifMarkLength || !exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        return 0;
    const QByteArrayView tiff = exif.sliced(ExifMarkLength);
    if (!tiff.startsWith(QByteArrayView("II*\0", 4)) && !tiff.startsWith("MM\0*"))
        return 0;
    quint32 directory = 0;
    quint32 count = 0;
    if (!readNumber(tiff, 4, 4, directory) || !readNumber(tiff, directory, 2, count))
        return 0;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = qint64(directory) + 2 + 12 * qint64(i);
        quint32 tag = 0;
        quint32 type = 0;
        quint32 values = 0;
        if (!readNumber(tiff, entry, 2, tag) || !readNumber(tiff, entry + 2, 2, type)
            || !readNumber(tiff, entry + 4, 4, values))
            return 0;
        if (tag != OrientationTag)
            continue;
        quint32 orientation = 0;
        const int bytes = integerBytes(type);
        if (values != 1 || bytes == 0 || !readNumber(tiff, entry + 8, bytes, orientation))
            return 0;
        return orientation >= 1 && orientation <= 8 ? int(orientation) : 0;
    }
    return 0;
}

QByteArray jpegExifBlock(const QString& path)
{
    if (!hasJpegSignature(path))
        return {};
    QFile file;
    if (!openRegularFile(file, path) || !file.seek(2))
        return {};
    for (int segment = 0; segment < MostSegments; ++segment) {
        uchar head[4];
        if (file.read(reinterpret_cast<char*>(head), 4) != 4 || head[0] != 0xFF)
            return {};
        if (head[1] == 0xFF) { // a fill byte before the marker
            file.seek(file.pos() - 3);
            continue;
        }
        const quint16 length = qFromBigEndian<quint16>(head + 2);
        if (head[1] == ScanMarker || head[1] == EndMarker || length < 2)
            return {};
        if (head[1] == ExifMarker) {
            const QByteArray payload = file.read(length - 2);
            if (payload.startsWith(QByteArrayView("Exif\0\0", 6)))
                return payload;
        } else if (!file.seek(file.pos() + length - 2)) {
            return {};
        }
    }
    return {};
}

QImageIOHandler::Transformations orientationTransformation(int orientation)
{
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

QImageIOHandler::Transformations pictureTransformation(const QString& path)
{
    if (hasJpegSignature(path))
        return orientationTransformation(exifOrientation(jpegExifBlock(path)));
    return NativeImageReader(path).reader().transformation();
}

QImage orientedPicture(QImage stored, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return stored;
    QImage shown =
        std::move(stored).mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        shown = shown.transformed(QTransform().rotate(90));
    return shown;
}

} // namespace pantilo
