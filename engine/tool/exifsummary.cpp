/*
 * Summarises a picture's EXIF block: its orientation, whether a directory with entries follows the
 * first TIFF directory, and whether the EXIF sub-directory records a pixel width or height.
 * pictureExifSummary picks the reader by input format. For JPEG, the block is found by walking
 * segment headers in the file's opening bytes; PNG and WebP blocks come from their own readers.
 * Every block goes through summariseExif, and anything missing or unreadable leaves the default
 * summary.
 */
#include "engine/tool/exifsummary.h"

#include "engine/image/decode/exiforientation.h"
#include "engine/image/formats/exifchunks.h"
#include "engine/image/formats/inputformats.h"
#include "engine/image/formats/jpegsegments.h"
#include "engine/image/formats/tiffdirectory.h"
#include "engine/platform/regularfile.h"

#include <QFile>

#include <cstring>

namespace pantilo {

namespace {

constexpr quint16 ExifDirectoryTag = 0x8769;
constexpr quint16 ExifImageWidthTag = 0xA002;
constexpr quint16 ExifImageHeightTag = 0xA003;
constexpr uchar ExifMarker = 0xE1;    // APP1
constexpr char ExifMark[] = "Exif\0"; // and its terminating NUL
// The six bytes include the literal's NUL, so a block must begin with "Exif" and two zero bytes
// before the TIFF header.
constexpr qsizetype ExifMarkLength = 6;
// The EXIF segment comes among the first segments; its size is bounded by the format.
constexpr qint64 OpeningBytes = 128 * 1024;

} // namespace

ExifSummary summariseExif(const QByteArray& exif)
{
    ExifSummary summary;
    if (!exif.startsWith(QByteArray(ExifMark, ExifMarkLength)))
        return summary;
    const TiffBlock tiff(QByteArrayView(exif).sliced(ExifMarkLength));
    if (!tiff.valid())
        return summary;
    quint32 exifDirectory = 0;
    // The first directory is walked in full, recording where the EXIF sub-directory lies. The
    // walk's return value is taken as the next directory's offset.
    const quint32 next =
        walkTiffDirectory(tiff, tiff.firstDirectory(), [&](const TiffEntry& entry) {
            if (entry.tag == ExifDirectoryTag)
                exifDirectory = tiff.number(entry.valueOffset, 4);
            return true;
        });
    summary.orientation = exifOrientation(exif);
    // A following directory whose two-byte entry count is above zero counts as a thumbnail. An
    // offset of 0 means none follows.
    summary.hasThumbnail = next != 0 && tiff.number(next, 2) > 0;
    if (exifDirectory != 0) {
        walkTiffDirectory(tiff, exifDirectory, [&](const TiffEntry& entry) {
            summary.hasStoredSize = summary.hasStoredSize || entry.tag == ExifImageWidthTag
                                    || entry.tag == ExifImageHeightTag;
            return true;
        });
    }
    return summary;
}

ExifSummary jpegExifSummary(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    const QByteArray opening = file.read(OpeningBytes);
    ExifSummary summary;
    // Up to the first scan, after which no metadata comes; segments cut off by the end of the
    // opening are not told.
    walkJpegSegments(reinterpret_cast<const uchar*>(opening.constData()), opening.size(),
                     JpegWalkDepth::Headers, [&](const JpegSegment& segment) {
                         if (segment.marker != ExifMarker || segment.length < ExifMarkLength
                             || std::memcmp(segment.payload, ExifMark, ExifMarkLength) != 0)
                             return true;
                         summary = summariseExif(
                             QByteArray(reinterpret_cast<const char*>(segment.payload),
                                        qsizetype(segment.length)));
                         // Returning false ends the walk at the first EXIF segment; every other
                         // segment returns true, so the walk goes on.
                         return false;
                     });
    return summary;
}

ExifSummary pictureExifSummary(const QString& path)
{
    switch (sniffInputFormat(path)) {
    case InputFormat::Jpeg:
        return jpegExifSummary(path);
    case InputFormat::Png:
        return summariseExif(pngExifBlock(path));
    case InputFormat::Webp:
        return summariseExif(webpExifBlock(path));
    default:
        return {};
    }
}

} // namespace pantilo
