#include "engine/image/checks/databounds.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/checks/pagerelease.h"
#include "engine/platform/regularfile.h"

#include <QFile>
#include <QVarLengthArray>
#include <QtEndian>
#include <QtNumeric>

#include <cstring>
#include <functional>
#include <limits>
#include <tiffio.h>

namespace pantilo {

namespace {

constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();

qint64 saturatedProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    return qMulOverflow(a, b, &product) ? Unbounded : product;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// The bytes of a file, mapped so that a big file costs address space, not memory.
class MappedFile {
public:
    explicit MappedFile(const QString& path)
    {
        if (!openRegularFile(m_file, path) || m_file.size() == 0)
            return;
        m_size = m_file.size();
        m_data = m_file.map(0, m_size);
        if (!m_data)
            m_size = 0; // judged by the decoder alone: reading it whole could take gigabytes
    }
    uchar* data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    QFile m_file;
    uchar* m_data = nullptr;
    qint64 m_size = 0;
};

// ---- JPEG -----------------------------------------------------------------------------
//
// Huffman-coded JPEG: every block of a scan begins with a Huffman code, and no code is
// shorter than one bit. In a sequential scan and in a progressive DC scan every block is
// coded, so the scan's entropy-coded bytes hold at least one bit per block. A progressive
// AC scan may skip blocks with an end-of-band run: the longest run, 32767 blocks, costs a
// code of at least one bit and 14 bits of run length, so such a scan holds at least 15 bits
// for every 32767 blocks (shorter runs cost more bits per block). Interleaved scans code
// whole MCUs, padding blocks included; a one-component scan codes the component's blocks.
// The bytes counted between a scan header and the next marker include stuffed bytes and
// restart markers, which only makes the bound looser. Only scans present are judged: a
// progressive file may stop after any scan and still be whole.

struct JpegComponent {
    int id = 0;
    int horizontal = 0;
    int vertical = 0;
};

struct JpegFrame {
    qint64 width = 0;
    qint64 height = 0;
    int maxHorizontal = 1;
    int maxVertical = 1;
    bool progressive = false;
    QVarLengthArray<JpegComponent, 4> components;
};

bool isFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// False for a frame without a sound bound: arithmetic coding, lossless or hierarchical
// frames, a height given later by a DNL marker, sampling factors no decoder accepts.
bool readFrame(uchar marker, const uchar* segment, qint64 length, JpegFrame& frame)
{
    if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
        return false;
    if (length < 6)
        return false;
    frame.progressive = marker == 0xC2;
    frame.height = qFromBigEndian<quint16>(segment + 1);
    frame.width = qFromBigEndian<quint16>(segment + 3);
    const int count = segment[5];
    if (frame.width == 0 || frame.height == 0 || count == 0 || length < 6 + 3 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const uchar* spec = segment + 6 + 3 * i;
        const JpegComponent component{spec[0], spec[1] >> 4, spec[1] & 0x0F};
        if (component.horizontal < 1 || component.horizontal > 4 || component.vertical < 1
            || component.vertical > 4)
            return false;
        frame.maxHorizontal = qMax(frame.maxHorizontal, component.horizontal);
        frame.maxVertical = qMax(frame.maxVertical, component.vertical);
        frame.components.append(component);
    }
    return true;
}

const JpegComponent* findComponent(const JpegFrame& frame, int id)
{
    for (const JpegComponent& component : frame.components)
        if (component.id == id)
            return &component;
    return nullptr;
}

// The blocks the scan codes, 0 when its header names no component of the frame.
qint64 scanBlocks(const JpegFrame& frame, const uchar* segment, qint64 length)
{
    const int count = length >= 1 ? segment[0] : 0;
    if (count < 1 || length < 1 + 2 * count)
        return 0;
    if (count == 1) {
        const JpegComponent* c = findComponent(frame, segment[1]);
        if (!c)
            return 0;
        const qint64 width = ceilDiv(frame.width * c->horizontal, frame.maxHorizontal);
        const qint64 height = ceilDiv(frame.height * c->vertical, frame.maxVertical);
        return ceilDiv(width, 8) * ceilDiv(height, 8);
    }
    qint64 blocksPerMcu = 0;
    for (int i = 0; i < count; ++i) {
        const JpegComponent* c = findComponent(frame, segment[1 + 2 * i]);
        if (!c)
            return 0;
        blocksPerMcu += c->horizontal * c->vertical;
    }
    return ceilDiv(frame.width, 8 * frame.maxHorizontal)
           * ceilDiv(frame.height, 8 * frame.maxVertical) * blocksPerMcu;
}

// Whether the entropy-coded bytes can hold the scan's blocks.
bool scanDataSuffices(const JpegFrame& frame, const uchar* segment, qint64 length, qint64 dataBytes)
{
    const qint64 blocks = scanBlocks(frame, segment, length);
    const int count = length >= 1 ? segment[0] : 0;
    const int spectralStart = length >= 2 + 2 * count ? segment[1 + 2 * count] : 0;
    const qint64 bits = dataBytes * 8;
    if (frame.progressive && spectralStart > 0)
        return blocks * 15 <= saturatedProduct(bits, 32767);
    return blocks <= bits;
}

// Judges the segments of a JPEG walk as they come; the first that settles the matter
// decides: a scan too short for its blocks fails, a frame without a bound (or a second
// frame, which the decoder refuses itself) or a scan before any frame passes.
class JpegJudge {
public:
    void operator()(uchar marker, const uchar* payload, qint64 length, qint64 entropyBytes)
    {
        if (m_settled)
            return;
        if (isFrameMarker(marker)) {
            m_settled = m_haveFrame || !readFrame(marker, payload, length, m_frame);
            m_haveFrame = true;
        } else if (marker == 0xDA && !m_haveFrame) {
            m_settled = true;
        } else if (marker == 0xDA && !scanDataSuffices(m_frame, payload, length, entropyBytes)) {
            m_settled = true;
            m_suffices = false;
        }
    }
    bool suffices() const { return m_suffices; }

private:
    JpegFrame m_frame;
    bool m_haveFrame = false;
    bool m_settled = false;
    bool m_suffices = true;
};

bool jpegDataSuffices(uchar* data, qint64 size)
{
    JpegJudge judge;
    const JpegShape shape = examineMappedJpeg(data, size, std::ref(judge));
    if (shape == JpegShape::Truncated) // the decoder would make up the missing data
        return false;
    return shape != JpegShape::Complete || judge.suffices();
}

// ---- PNG ------------------------------------------------------------------------------
//
// Deflate emits at most 258 bytes for a length and distance pair, and each of the two
// codes takes at least one bit; a literal emits one byte for at least one bit and a stored
// block no more than it holds. So a bit of deflate data makes at most 129 bytes, a byte at
// most 1032, and the IDAT bytes (zlib's header and checksum included, which only loosens
// the bound) bound the filtered picture: a filter byte and the packed pixels of each row,
// for an interlaced picture each row of each of the seven passes that is not empty.

// Bytes of one filtered row of width pixels, its filter byte included.
qint64 pngRowBytes(qint64 width, int bitsPerPixel)
{
    return 1 + ceilDiv(width * bitsPerPixel, 8);
}

qint64 pngRawBytes(qint64 width, qint64 height, int bitsPerPixel, bool interlaced)
{
    if (!interlaced)
        return saturatedProduct(height, pngRowBytes(width, bitsPerPixel));
    struct Pass {
        int x, y, dx, dy;
    };
    static constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const Pass& pass : passes) {
        const qint64 columns = width > pass.x ? ceilDiv(width - pass.x, pass.dx) : 0;
        const qint64 rows = height > pass.y ? ceilDiv(height - pass.y, pass.dy) : 0;
        if (columns > 0 && rows > 0)
            total = qMin(Unbounded - 1,
                         total + saturatedProduct(rows, pngRowBytes(columns, bitsPerPixel)));
    }
    return total;
}

// Bits of a pixel, 0 for a combination of colour type and depth no decoder accepts.
int pngBitsPerPixel(int colourType, int depth)
{
    const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (colourType) {
    case 0:
        return anyDepth ? depth : 0;
    case 3:
        return anyDepth && depth <= 8 ? depth : 0;
    case 2:
    case 4:
    case 6: {
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
        return depth == 8 || depth == 16 ? channels * depth : 0;
    }
    default:
        return 0;
    }
}

bool pngDataSuffices(const uchar* data, qint64 size)
{
    if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return true;
    const qint64 width = qFromBigEndian<quint32>(data + 16);
    const qint64 height = qFromBigEndian<quint32>(data + 20);
    const int bitsPerPixel = pngBitsPerPixel(data[25], data[24]);
    if (width == 0 || height == 0 || bitsPerPixel == 0 || data[28] > 1)
        return true;
    qint64 imageData = 0;
    PageRelease pages(data);
    for (qint64 position = 8; position + 8 <= size;) {
        pages.passed(position);
        const qint64 length = qFromBigEndian<quint32>(data + position);
        if (std::memcmp(data + position + 4, "IDAT", 4) == 0)
            imageData += qMin(length, size - position - 8);
        else if (std::memcmp(data + position + 4, "IEND", 4) == 0)
            break;
        position += 12 + length;
    }
    return pngRawBytes(width, height, bitsPerPixel, data[28] == 1)
           <= saturatedProduct(imageData, 1032);
}

// ---- GIF ------------------------------------------------------------------------------
//
// An LZW code is at least as wide as the initial code size (the minimum code size plus
// one) and never narrower after a clear code. Each code emits one string of the table;
// a table entry is an earlier entry plus one pixel and the table holds 4096 entries, so
// no string is longer than 4096 pixels. The first image, the one decoded, needs its
// width times height pixels from its data sub-blocks.

// Moves past a chain of data sub-blocks; returns the data bytes they hold.
qint64 skipSubBlocks(const uchar* data, qint64 size, qint64& position, PageRelease& pages)
{
    qint64 bytes = 0;
    while (position < size) {
        pages.passed(position);
        const int length = data[position++];
        if (length == 0)
            break;
        bytes += qMin<qint64>(length, size - position);
        position += length;
    }
    return bytes;
}

bool gifDataSuffices(const uchar* data, qint64 size)
{
    if (size < 13)
        return true;
    PageRelease pages(data);
    qint64 position = 13;
    if (data[10] & 0x80)
        position += 3 * (qint64(2) << (data[10] & 7));
    while (position < size) {
        const uchar introducer = data[position];
        if (introducer == 0x21 && position + 1 < size) {
            position += 2;
            skipSubBlocks(data, size, position, pages);
            continue;
        }
        if (introducer != 0x2C || position + 10 > size)
            return true; // the trailer, or bytes the decoder refuses itself
        const qint64 pixels = qint64(qFromLittleEndian<quint16>(data + position + 5))
                              * qFromLittleEndian<quint16>(data + position + 7);
        const uchar flags = data[position + 9];
        position += 10;
        if (flags & 0x80)
            position += 3 * (qint64(2) << (flags & 7));
        if (position >= size || pixels == 0)
            return pixels == 0;
        const int codeWidth = qBound(1, data[position++] + 1, 12);
        const qint64 bytes = skipSubBlocks(data, size, position, pages);
        return pixels * codeWidth <= bytes * 8 * 4096;
    }
    return true;
}

// ---- BMP ------------------------------------------------------------------------------
//
// An uncompressed BMP stores every row, padded to four bytes, from the pixel data offset
// on; the decoder starts there or later. The last row's padding is forgiven, since some
// writers leave it out. Run-length BMPs have no bound: an end-of-bitmap code may leave the
// rest of the picture unwritten in a valid file.

bool bmpDataSuffices(const uchar* data, qint64 size)
{
    if (size < 26)
        return true;
    const qint64 offset = qFromLittleEndian<qint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<qint16>(data + 18);
        height = qFromLittleEndian<qint16>(data + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(data + 24);
    } else if (headerSize >= 40 && size >= 34) {
        width = qFromLittleEndian<qint32>(data + 18);
        height = qAbs(qint64(qFromLittleEndian<qint32>(data + 22)));
        bitsPerPixel = qFromLittleEndian<quint16>(data + 28);
        compression = qFromLittleEndian<quint32>(data + 30);
    }
    const bool uncompressed = compression == 0 || compression == 3;
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32 || !uncompressed)
        return true;
    const qint64 rowBits = width * bitsPerPixel;
    const qint64 stride = ceilDiv(rowBits, 32) * 4;
    const qint64 needed = qMax<qint64>(offset, 0) + stride * (height - 1) + ceilDiv(rowBits, 8);
    return needed <= size;
}

// ---- TIFF -----------------------------------------------------------------------------
//
// Every strip or tile must lie inside the file, and its bytes, expanded as far as its
// compression can expand them, must reach the size of the rows it holds: deflate codes at
// most 258 bytes in 2 bits (1032 : 1), LZW at most 4096 bytes in a 9-bit code, PackBits 128
// bytes in 2, uncompressed data stands for itself. Other compressions, and a file libtiff
// cannot read, are left to the decoder.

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
    file->position = qBound(qint64(0), base + qint64(offset), file->size);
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

bool tiffStripsSuffice(TIFF* tiff, qint64 size)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const qint64 expansion = largestTiffExpansion(compression);
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const qint64 count = tiled ? qint64(TIFFNumberOfTiles(tiff)) : qint64(TIFFNumberOfStrips(tiff));
    if (expansion == 0 || count <= 0)
        return true;
    if (count > size) // not even room for their places
        return false;
    uint64_t* offsets = nullptr;
    uint64_t* byteCounts = nullptr;
    if (!TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets)
        || !TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS,
                         &byteCounts)
        || !offsets || !byteCounts)
        return true;
    qint64 dataBytes = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (offsets[i] > quint64(size) || byteCounts[i] > quint64(size) - offsets[i])
            return false;
        if (qAddOverflow(dataBytes, qint64(byteCounts[i]), &dataBytes))
            dataBytes = Unbounded; // strips may overlap: only a forged file gets here
    }
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t samples = 1;
    uint32_t height = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    const qint64 planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const qint64 decodedBytes = tiled ? saturatedProduct(qint64(TIFFTileSize64(tiff)), count)
                                      : saturatedProduct(qint64(TIFFScanlineSize64(tiff)),
                                                         saturatedProduct(height, planes));
    return saturatedProduct(dataBytes, expansion) >= decodedBytes;
}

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
    const bool suffices = tiffStripsSuffice(tiff, size);
    TIFFClose(tiff);
    return suffices;
}

bool dataSuffices(uchar* data, qint64 size)
{
    const auto startsWith = [&](const char* signature, qint64 length) {
        return size >= length && std::memcmp(data, signature, size_t(length)) == 0;
    };
    if (startsWith("\xFF\xD8\xFF", 3))
        return jpegDataSuffices(data, size);
    if (startsWith("\x89PNG\r\n\x1A\n", 8))
        return pngDataSuffices(data, size);
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6))
        return gifDataSuffices(data, size);
    if (startsWith("BM", 2))
        return bmpDataSuffices(data, size);
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4) || startsWith("II+\0", 4)
        || startsWith("MM\0+", 4))
        return tiffDataSuffices(data, size);
    return true; // WebP and the rest: the size guard alone
}

} // namespace

void checkDataSuffices(const QString& path)
{
    const MappedFile file(path);
    if (file.data() && !dataSuffices(file.data(), file.size()))
        throw RuntimeError(InvalidPicture);
}

} // namespace pantilo
