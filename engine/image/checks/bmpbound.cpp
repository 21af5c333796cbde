#include "engine/image/checks/boundarithmetic.h"
#include "engine/image/checks/formatbounds.h"

#include <QtEndian>

namespace pantilo {

// An uncompressed BMP stores every row, padded to four bytes, from the pixel data offset
// on; the decoder starts there or later. The last row's padding is forgiven, since some
// writers leave it out. Run-length BMPs have no bound: an end-of-bitmap code may leave the
// rest of the picture unwritten in a valid file.

using namespace boundarithmetic;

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
    const qint64 rowBits = product(width, bitsPerPixel);
    const qint64 stride = product(ceilDiv(rowBits, 32), 4);
    const qint64 rows = sum(qMax<qint64>(offset, 0), product(stride, height - 1));
    return sum(rows, ceilDiv(rowBits, 8)) <= size;
}

} // namespace pantilo
