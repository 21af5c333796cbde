#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// What a picture file's EXIF says of the picture as a whole, read from its APP1 segment.
struct ExifSummary {
    bool hasThumbnail = false;  // a second directory (IFD1)
    int orientation = 0;        // 1 to 8; 0 when absent or no orientation
    bool hasStoredSize = false; // ExifImageWidth or ExifImageHeight

    // Whether a plain tag copy would give pieces tags of the whole picture beyond the ones
    // every copy gives: a thumbnail, an orientation that turns, a stored size.
    bool describesTheWholePicture() const
    {
        return hasThumbnail || (orientation != 0 && orientation != 1) || hasStoredSize;
    }
};

// The summary of the EXIF block (from its "Exif\0\0" mark on); all false for a block that
// is not one, cut short or malformed where it matters.
ExifSummary summariseExif(const QByteArray& exif);
// The summary of a JPEG file's first EXIF segment; all false for any other file.
ExifSummary jpegExifSummary(const QString& path);
// The summary of the EXIF of a JPEG file, a PNG file's eXIf chunk or a WebP file's EXIF
// chunk, the formats whose orientation the program reads from their EXIF; all false for
// any other file.
ExifSummary pictureExifSummary(const QString& path);

} // namespace pantilo
