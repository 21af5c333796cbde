#include "engine/tool/exifsummary.h"

#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/platform/regularfile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace pantilo {

namespace {

constexpr quint16 ExifDirectoryTag = 0x8769;
constexpr quint16 ExifImageWidthTag = 0xA002;
constexpr quint16 ExifImageHeightTag = 0xA003;
constexpr uchar ExifMarker = 0xE1; // APP1
constexpr uchar ScanMarker = 0xDA;
constexpr char ExifMark[] = "Exif\0"; // and its terminating NUL
constexpr qsizetype ExifMarkLength = 6;
// The EXIF segment comes among the first segments; its size is bounded by the format.
constexpr qint64 OpeningBytes = 128 * 1024;

// Reads a TIFF block in its byte order, with every read checked against its end.
class TiffReader {
public:
    explicit TiffReader(QByteArrayView tiff) : m_tiff(tiff)
    {
        m_bigEndian = tiff.size() >= 8 && tiff[0] == 'M';
    }

    bool valid() const
    {
        return m_tiff.size() >= 8 && (m_tiff.startsWith("II*\0") || m_tiff.startsWith("MM\0*"));
    }
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset + length <= m_tiff.size();
    }
    // A 2- or 4-byte number at offset; 0 where the block ends first.
    quint32 read(qint64 offset, int bytes) const
    {
        if (!has(offset, bytes))
            return 0;
        const auto* at = reinterpret_cast<const uchar*>(m_tiff.data() + offset);
        if (bytes == 2)
            return m_bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
        return m_bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
    }

private:
    QByteArrayView m_tiff;
    bool m_bigEndian = false;
};

// Calls visit(tag, valueOffset) for each entry of the directory at offset; returns the
// offset of the next directory (0 when none or the directory is malformed).
template <typename Visit> quint32 walkDirectory(const TiffReader& tiff, quint32 offset, Visit visit)
{
    const quint32 count = tiff.read(offset, 2);
    if (count == 0 || !tiff.has(offset, 2 + 12 * qint64(count) + 4))
        return 0;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = offset + 2 + 12 * qint64(i);
        visit(quint16(tiff.read(entry, 2)), entry + 8);
    }
    return tiff.read(offset + 2 + 12 * qint64(count), 4);
}

} // namespace

ExifSummary summariseExif(const QByteArray& exif)
{
    ExifSummary summary;
    if (!exif.startsWith(QByteArray(ExifMark, ExifMarkLength)))
        return summary;
    const TiffReader tiff(QByteArrayView(exif).sliced(ExifMarkLength));
    if (!tiff.valid())
        return summary;
    quint32 exifDirectory = 0;
    const quint32 next = walkDirectory(tiff, tiff.read(4, 4), [&](quint16 tag, qint64 value) {
        if (tag == ExifDirectoryTag)
            exifDirectory = tiff.read(value, 4);
    });
    summary.orientation = exifOrientation(exif);
    summary.hasThumbnail = next != 0 && tiff.has(next, 2) && tiff.read(next, 2) > 0;
    if (exifDirectory != 0) {
        walkDirectory(tiff, exifDirectory, [&](quint16 tag, qint64) {
            summary.hasStoredSize =
                summary.hasStoredSize || tag == ExifImageWidthTag || tag == ExifImageHeightTag;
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
    bool done = false; // the EXIF segment was read, or the scan began: no metadata after it
    // Segments cut off by the end of the opening are not told.
    examineJpegShape(reinterpret_cast<const uchar*>(opening.constData()), opening.size(),
                     [&](uchar marker, const uchar* payload, qint64 length, qint64) {
                         if (done || marker == ScanMarker) {
                             done = true;
                             return;
                         }
                         if (marker != ExifMarker || length < ExifMarkLength
                             || std::memcmp(payload, ExifMark, ExifMarkLength) != 0)
                             return;
                         summary = summariseExif(
                             QByteArray(reinterpret_cast<const char*>(payload), qsizetype(length)));
                         done = true;
                     });
    return summary;
}

} // namespace pantilo
