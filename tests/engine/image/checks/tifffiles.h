#pragma once

#include "tests/support/tifffixtures.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>

#include <utility>

// TIFF files for the data bounds: written by the fixtures, forged by hand, or written and then
// given other numbers in their directory.
namespace tifffiles {

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A TIFF file the fixtures write, as bytes.
inline QByteArray writtenTiff(int width, int height, const tifffixture::Layout& layout)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.tif"));
    return tifffixture::write(path, width, height, layout) ? fileBytes(path) : QByteArray();
}

// An 8-bit RGB TIFF of one strip that claims the size and holds dataBytes of data (not
// decodable: only their count is judged).
inline QByteArray tiffClaiming(int width, int height, int compression, qint64 dataBytes)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("claim.tif"));
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    QByteArray data(dataBytes, '\0');
    const bool written = TIFFWriteRawStrip(tiff, 0, data.data(), tmsize_t(data.size())) >= 0;
    TIFFClose(tiff);
    return written ? fileBytes(path) : QByteArray();
}

// The bytes with a number of the first directory of a little-endian TIFF set to value.
inline QByteArray withTiffField(QByteArray tiff, quint16 tag, quint32 value)
{
    const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const int count = qFromLittleEndian<quint16>(tiff.constData() + directory);
    for (int i = 0; i < count; ++i) {
        char* entry = tiff.data() + directory + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(entry) != tag)
            continue;
        qToLittleEndian(quint16(4), entry + 2); // LONG
        qToLittleEndian(value, entry + 8);
    }
    return tiff;
}

// A 67 × 41 RGB TIFF in one tile of 80 × 80, its tile size then rewritten.
inline QByteArray tileClaiming(int compression, quint32 tileWidth, quint32 tileLength)
{
    tifffixture::Layout layout;
    layout.compression = compression;
    layout.rowsPerStrip = 0;
    layout.tileSize = 80;
    const QByteArray tiff = writtenTiff(67, 41, layout);
    return withTiffField(withTiffField(tiff, TIFFTAG_TILEWIDTH, tileWidth), TIFFTAG_TILELENGTH,
                         tileLength);
}

// A gray TIFF of width × height in one strip that holds the JPEG stream, written by hand.
inline QByteArray tiffAroundJpeg(const QByteArray& stream, quint32 width, quint32 height)
{
    const QList<std::pair<quint16, quint32>> fields = {
        {TIFFTAG_IMAGEWIDTH, width},
        {TIFFTAG_IMAGELENGTH, height},
        {TIFFTAG_BITSPERSAMPLE, 8},
        {TIFFTAG_COMPRESSION, COMPRESSION_JPEG},
        {TIFFTAG_PHOTOMETRIC, 1},
        {TIFFTAG_STRIPOFFSETS, 0},
        {TIFFTAG_SAMPLESPERPIXEL, 1},
        {TIFFTAG_ROWSPERSTRIP, height},
        {TIFFTAG_STRIPBYTECOUNTS, quint32(stream.size())}};
    const quint32 dataOffset = quint32(8 + 2 + 12 * fields.size() + 4);
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff.append(char(fields.size())).append('\0');
    for (const auto& [tag, value] : fields) {
        char entry[12];
        qToLittleEndian(tag, entry);
        qToLittleEndian(quint16(4), entry + 2);
        qToLittleEndian(quint32(1), entry + 4);
        qToLittleEndian(tag == TIFFTAG_STRIPOFFSETS ? dataOffset : value, entry + 8);
        tiff.append(entry, 12);
    }
    return tiff.append(QByteArray(4, '\0')).append(stream);
}

} // namespace tifffiles
