#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QString>

namespace pantilo {

// The EXIF Orientation (1 to 8) of an EXIF block (from its "Exif\0\0" mark on), whatever
// integer type holds it: SHORT as the standard says, LONG as some cameras write it, in
// either byte order. 0 when absent, not one value, or outside 1 to 8.
int exifOrientation(QByteArrayView exif);

// The first EXIF segment (APP1 "Exif\0\0") before a JPEG file's first scan; empty when
// it has none or is no JPEG file.
QByteArray jpegExifBlock(const QString& path);

// The turning of that orientation, in the image reader's terms.
QImageIOHandler::Transformations orientationTransformation(int orientation);

// How a JPEG file's picture is turned to be shown: its EXIF orientation as read above (the
// image reader misses one stored as LONG in big-endian order).
QImageIOHandler::Transformations jpegTransformation(const QString& path);
// The same for a PNG file's eXIf chunk and a WebP file's EXIF chunk, which the image reader
// does not read.
QImageIOHandler::Transformations pngTransformation(const QString& path);
QImageIOHandler::Transformations webpTransformation(const QString& path);
// The same for a file of another format, as the image reader reports it.
QImageIOHandler::Transformations imageReaderTransformation(const QString& path);
// The same for any file, as its row of the input formats' table reads it.
QImageIOHandler::Transformations pictureTransformation(const QString& path);

// The stored picture as shown: mirrored and flipped first, then turned a quarter clockwise,
// with the very pixels of the image reader's own turning.
QImage orientedPicture(QImage stored, QImageIOHandler::Transformations transformation);

} // namespace pantilo
