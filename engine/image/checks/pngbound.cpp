#include "engine/image/checks/boundarithmetic.h"
#include "engine/image/checks/formatbounds.h"
#include "engine/image/checks/pagerelease.h"

#include <QtEndian>

#include <cstring>

namespace pantilo {

// Deflate emits at most 258 bytes for a length and distance pair, and each of the two
// codes takes at least one bit; a literal emits one byte for at least one bit and a stored
// block no more than it holds. So a bit of deflate data makes at most 129 bytes, a byte at
// most 1032, and the IDAT bytes (zlib's header and checksum included, which only loosens
// the bound) bound the filtered picture: a filter byte and the packed pixels of each row,
// for an interlaced picture each row of each of the seven passes that is not empty.

namespace {

using namespace boundarithmetic;

// Bytes of one filtered row of width pixels, its filter byte included.
qint64 pngRowBytes(qint64 width, int bitsPerPixel)
{
    return sum(1, ceilDiv(product(width, bitsPerPixel), 8));
}

qint64 pngRawBytes(qint64 width, qint64 height, int bitsPerPixel, bool interlaced)
{
    if (!interlaced)
        return product(height, pngRowBytes(width, bitsPerPixel));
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
            total = sum(total, product(rows, pngRowBytes(columns, bitsPerPixel)));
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

} // namespace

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
    return pngRawBytes(width, height, bitsPerPixel, data[28] == 1) <= product(imageData, 1032);
}

} // namespace pantilo
