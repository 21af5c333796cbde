#include "engine/image/formats/exifchunks.h"

#include "engine/platform/mappedfile.h"

#include <QByteArrayView>
#include <QtEndian>

#include <cstring>

namespace pantilo {

namespace {

constexpr QByteArrayView ExifMark("Exif\0\0", 6);

// The chunk's data with the mark in front; some writers store it there already.
QByteArray markedExif(const uchar* data, qint64 length)
{
    const QByteArray exif(reinterpret_cast<const char*>(data), qsizetype(length));
    return exif.startsWith(ExifMark) ? exif : ExifMark.toByteArray() + exif;
}

// How a format lays out its chunks: where the first begins, its 8-byte header (the length
// and the type, in one order or the other), what follows the data and how it is padded.
struct ChunkLayout {
    qint64 first;
    bool lengthFirst; // PNG: length, then type; RIFF: type, then length
    bool bigEndian;
    qint64 trailerBytes; // PNG's CRC
    qint64 align;
};

// The data of the first chunk of that type, marked; empty when the file has none.
QByteArray chunkExif(const QString& path, const ChunkLayout& layout, const char* type,
                     bool (*signature)(const uchar*, qint64))
{
    const MappedFile file(path);
    const uchar* data = file.data();
    const qint64 size = file.size();
    if (!data || !signature(data, size))
        return {};
    QByteArray exif;
    for (qint64 at = layout.first; at + 8 <= size;) {
        const uchar* lengthAt = data + at + (layout.lengthFirst ? 0 : 4);
        const uchar* typeAt = data + at + (layout.lengthFirst ? 4 : 0);
        const qint64 length = layout.bigEndian ? qFromBigEndian<quint32>(lengthAt)
                                               : qFromLittleEndian<quint32>(lengthAt);
        if (length > size - at - 8)
            break;
        if (std::memcmp(typeAt, type, 4) == 0) {
            exif = markedExif(data + at + 8, length);
            break;
        }
        const qint64 padded = (length + layout.align - 1) / layout.align * layout.align;
        at += 8 + padded + layout.trailerBytes;
    }
    return file.truncated() ? QByteArray() : exif;
}

bool pngSignature(const uchar* data, qint64 size)
{
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0;
}

bool webpSignature(const uchar* data, qint64 size)
{
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

} // namespace

QByteArray pngExifBlock(const QString& path)
{
    return chunkExif(path, {8, true, true, 4, 1}, "eXIf", pngSignature);
}

QByteArray webpExifBlock(const QString& path)
{
    return chunkExif(path, {12, false, false, 0, 2}, "EXIF", webpSignature);
}

} // namespace pantilo
