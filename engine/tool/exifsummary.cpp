#include "engine/tool/exifsummary.h"

#include <QFile>

namespace pantilo {

namespace {

constexpr quint16 OrientationTag = 0x0112;
constexpr quint16 ExifDirectoryTag = 0x8769;
constexpr quint16 ExifImageWidthTag = 0xA002;
constexpr quint16 ExifImageHeightTag = 0xA003;
constexpr qsizetype ExifMarkLength = 6; // "Exif\0\0"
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
    quint32 read(qint64 offset, int bytes) const
    {
        if (!has(offset, bytes))
            return 0;
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int index = m_bigEndian ? i : bytes - 1 - i;
            value = value << 8 | uchar(m_tiff[offset + index]);
        }
        return value;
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
    if (!exif.startsWith(QByteArray("Exif\0\0", ExifMarkLength)))
        return summary;
    const TiffReader tiff(QByteArrayView(exif).sliced(ExifMarkLength));
    if (!tiff.valid())
        return summary;
    quint32 exifDirectory = 0;
    const quint32 next = walkDirectory(tiff, tiff.read(4, 4), [&](quint16 tag, qint64 value) {
        if (tag == OrientationTag)
            summary.orientation = int(tiff.read(value, 2));
        else if (tag == ExifDirectoryTag)
            exifDirectory = tiff.read(value, 4);
    });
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray opening = file.read(OpeningBytes);
    if (!opening.startsWith("\xFF\xD8"))
        return {};
    qsizetype at = 2;
    while (at + 4 <= opening.size() && uchar(opening[at]) == 0xFF) {
        const uchar marker = uchar(opening[at + 1]);
        const qsizetype length = uchar(opening[at + 2]) * 256 + uchar(opening[at + 3]);
        if (marker == 0xDA || length < 2) // the scan: no metadata after it
            break;
        const QByteArray payload = opening.mid(at + 4, length - 2);
        if (marker == 0xE1 && payload.startsWith(QByteArray("Exif\0\0", ExifMarkLength)))
            return summariseExif(payload);
        at += 2 + length;
    }
    return {};
}

} // namespace pantilo
