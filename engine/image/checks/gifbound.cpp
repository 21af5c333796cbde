#include "engine/image/checks/boundarithmetic.h"
#include "engine/image/checks/formatbounds.h"
#include "engine/image/checks/pagerelease.h"

#include <QtEndian>

namespace pantilo {

// An LZW code is at least as wide as the initial code size (the minimum code size plus
// one) and never narrower after a clear code. Each code emits one string of the table;
// a table entry is an earlier entry plus one pixel and the table holds 4096 entries, so
// no string is longer than 4096 pixels. The first image, the one decoded, needs its
// width times height pixels from its data sub-blocks.

namespace {

using namespace boundarithmetic;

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

} // namespace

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
        return product(pixels, codeWidth) <= product(bytes, 8 * 4096);
    }
    return true;
}

} // namespace pantilo
