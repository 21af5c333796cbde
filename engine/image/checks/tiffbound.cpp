#include "engine/image/checks/boundarithmetic.h"
#include "engine/image/checks/formatbounds.h"

#include <cstring>
#include <tiffio.h>

namespace pantilo {

// A tile may be no larger than the picture rounded up to 16 pixels (the unit of tile sizes,
// and of JPEG's largest blocks), or than 1024 pixels a side: writers use fixed tiles of 128
// to 512 even for small pictures, and a decoder allocates a whole tile whatever the picture.
// Every strip or tile must lie inside the file, and its bytes, expanded as far as its
// compression can expand them, must reach the size of the rows it holds: deflate codes at
// most 258 bytes in 2 bits (1032 : 1), LZW at most 4096 bytes in a 9-bit code, PackBits 128
// bytes in 2, uncompressed data stands for itself. A JPEG-compressed strip or tile is a JPEG
// stream of its own, judged as a JPEG file is, and its frame must cover the strip or tile.
// Other compressions, and a file libtiff cannot read, are left to the decoder.

namespace {

using namespace boundarithmetic;

constexpr qint64 TileUnit = 16;
constexpr qint64 FixedTileSide = 1024;

// A mapped file as libtiff reads it.
struct TiffBytes {
    const uchar* data = nullptr;
    qint64 size = 0;
    qint64 position = 0;
};

tmsize_t readTiffBytes(thandle_t handle, void* to, tmsize_t count)
{
    auto* file = static_cast<TiffBytes*>(handle);
    const qint64 available = qBound(qint64(0), file->size - file->position, qint64(count));
    std::memcpy(to, file->data + file->position, size_t(available));
    file->position += available;
    return tmsize_t(available);
}

tmsize_t writeNoTiffBytes(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekTiffBytes(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TiffBytes*>(handle);
    const qint64 base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    qint64 target = 0; // an offset past any file is a negative one taken as unsigned
    if (qAddOverflow(base, qint64(offset), &target))
        target = file->size;
    file->position = qBound(qint64(0), target, file->size);
    return toff_t(file->position);
}

int closeTiffBytes(thandle_t)
{
    return 0;
}

toff_t sizeOfTiffBytes(thandle_t handle)
{
    return toff_t(static_cast<TiffBytes*>(handle)->size);
}

int quietTiff(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

template <typename T> T field(TIFF* tiff, ttag_t tag)
{
    T value{};
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// How many bytes of rows one byte of data can stand for; 0 when that is not known.
qint64 largestTiffExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        return ceilDiv(4096 * 8, 9);
    default:
        return 0;
    }
}

bool tileSideFits(qint64 tileSide, qint64 pictureSide)
{
    return tileSide <= qMax(product(ceilDiv(pictureSide, TileUnit), TileUnit), FixedTileSide);
}

// The places of the strips or tiles, in the file's order.
struct TiffSegments {
    bool tiled = false;
    qint64 count = 0;
    const uint64_t* offsets = nullptr;
    const uint64_t* byteCounts = nullptr;
};

// False when the file names no places for its segments.
bool readSegments(TIFF* tiff, TiffSegments& segments)
{
    segments.tiled = TIFFIsTiled(tiff) != 0;
    segments.count =
        segments.tiled ? qint64(TIFFNumberOfTiles(tiff)) : qint64(TIFFNumberOfStrips(tiff));
    uint64_t* offsets = nullptr;
    uint64_t* byteCounts = nullptr;
    if (segments.count <= 0
        || !TIFFGetField(tiff, segments.tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS,
                         &offsets)
        || !TIFFGetField(tiff, segments.tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS,
                         &byteCounts)
        || !offsets || !byteCounts)
        return false;
    segments.offsets = offsets;
    segments.byteCounts = byteCounts;
    return true;
}

// The sum of the segments' bytes; -1 when one lies outside the file.
qint64 segmentBytes(const TiffSegments& segments, qint64 size)
{
    qint64 total = 0;
    for (qint64 i = 0; i < segments.count; ++i) {
        if (segments.offsets[i] > quint64(size)
            || segments.byteCounts[i] > quint64(size) - segments.offsets[i])
            return -1;
        total = sum(total, qint64(segments.byteCounts[i])); // overlapping: only a forged file
    }
    return total;
}

bool expandedDataSuffices(TIFF* tiff, const TiffSegments& segments, qint64 dataBytes,
                          qint64 expansion)
{
    const auto planar = field<uint16_t>(tiff, TIFFTAG_PLANARCONFIG);
    const qint64 planes =
        planar == PLANARCONFIG_SEPARATE ? field<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL) : 1;
    const qint64 height = field<uint32_t>(tiff, TIFFTAG_IMAGELENGTH);
    const qint64 decodedBytes =
        segments.tiled ? product(qint64(TIFFTileSize64(tiff)), segments.count)
                       : product(qint64(TIFFScanlineSize64(tiff)), product(height, planes));
    return product(dataBytes, expansion) >= decodedBytes;
}

// Each strip or tile a whole JPEG stream, enough for its frame, which covers the segment.
// Samples stored in planes may be subsampled, so there only the streams are judged.
bool jpegSegmentsSuffice(TIFF* tiff, const TiffSegments& segments, const uchar* data)
{
    const qint64 width = field<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH);
    const qint64 height = field<uint32_t>(tiff, TIFFTAG_IMAGELENGTH);
    const qint64 rowsPerStrip = qMax<qint64>(1, field<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP));
    const qint64 stripsPerPlane = qMax<qint64>(1, ceilDiv(height, rowsPerStrip));
    const bool planes = field<uint16_t>(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    for (qint64 i = 0; i < segments.count; ++i) {
        qint64 segmentWidth = width;
        qint64 segmentHeight = qMin(rowsPerStrip, height - i % stripsPerPlane * rowsPerStrip);
        if (segments.tiled) {
            segmentWidth = field<uint32_t>(tiff, TIFFTAG_TILEWIDTH);
            segmentHeight = field<uint32_t>(tiff, TIFFTAG_TILELENGTH);
        }
        if (planes)
            segmentWidth = segmentHeight = 0;
        if (!jpegStreamSuffices(data + segments.offsets[i], qint64(segments.byteCounts[i]),
                                segmentWidth, segmentHeight))
            return false;
    }
    return true;
}

bool tiffSegmentsSuffice(TIFF* tiff, const uchar* data, qint64 size)
{
    if (TIFFIsTiled(tiff)
        && (!tileSideFits(field<uint32_t>(tiff, TIFFTAG_TILEWIDTH),
                          field<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH))
            || !tileSideFits(field<uint32_t>(tiff, TIFFTAG_TILELENGTH),
                             field<uint32_t>(tiff, TIFFTAG_IMAGELENGTH))))
        return false;
    const auto compression = field<uint16_t>(tiff, TIFFTAG_COMPRESSION);
    const qint64 expansion = largestTiffExpansion(compression);
    TiffSegments segments;
    if ((expansion == 0 && compression != COMPRESSION_JPEG) || !readSegments(tiff, segments))
        return true;
    if (segments.count > size) // not even room for their places
        return false;
    const qint64 dataBytes = segmentBytes(segments, size);
    if (dataBytes < 0)
        return false;
    if (compression == COMPRESSION_JPEG)
        return jpegSegmentsSuffice(tiff, segments, data);
    return expandedDataSuffices(tiff, segments, dataBytes, expansion);
}

} // namespace

bool tiffDataSuffices(const uchar* data, qint64 size)
{
    TiffBytes file{data, size};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiff, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 * 1024 * 1024);
    TIFF* tiff =
        TIFFClientOpenExt("picture", "rm", &file, readTiffBytes, writeNoTiffBytes, seekTiffBytes,
                          closeTiffBytes, sizeOfTiffBytes, nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return true;
    const bool suffices = tiffSegmentsSuffice(tiff, data, size);
    TIFFClose(tiff);
    return suffices;
}

} // namespace pantilo
