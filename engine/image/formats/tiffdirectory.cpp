/*
 * Reads a TIFF block held in memory in the byte order its first byte names, with every read
 * checked through has so that no read passes the block's end. walkTiffDirectory builds on those
 * reads: it takes a 2-byte entry count, hands each 12-byte entry to the visitor as a TiffEntry,
 * then reads the 4-byte offset of the next directory that follows the entries.
 */
#include "engine/image/formats/tiffdirectory.h"

#include <QtEndian>

namespace pantilo {

namespace {

constexpr qint64 EntryBytes = 12;

} // namespace

TiffBlock::TiffBlock(QByteArrayView bytes) : m_bytes(bytes)
{
    // Only 'M' selects big-endian; any other first byte, or an empty block, reads little-endian,
    // and valid() checks the whole header on its own.
    m_bigEndian = bytes.size() >= 1 && bytes[0] == 'M';
}

bool TiffBlock::valid() const
{
    return m_bytes.size() >= 8
           && (m_bytes.startsWith(QByteArrayView("II*\0", 4))
               || m_bytes.startsWith(QByteArrayView("MM\0*", 4)));
}

bool TiffBlock::has(qint64 offset, qint64 length) const
{
    // Written as a subtraction rather than offset + length <= size, so a huge offset cannot
    // overflow the sum.
    return offset >= 0 && length >= 0 && offset <= m_bytes.size() - length;
}

bool TiffBlock::read(qint64 offset, int bytes, quint32& value) const
{
    if (!has(offset, bytes))
        return false;
    const auto* at = reinterpret_cast<const uchar*>(m_bytes.data() + offset);
    switch (bytes) {
    case 1:
        value = at[0];
        break;
    case 2:
        value = m_bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
        break;
    default:
        value = m_bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
    }
    return true;
}

quint32 TiffBlock::number(qint64 offset, int bytes) const
{
    quint32 value = 0;
    return read(offset, bytes, value) ? value : 0;
}

int tiffIntegerBytes(quint16 type)
{
    switch (type) {
    case 1:
    case 6:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
        return 4;
    default:
        return 0;
    }
}

quint32 walkTiffDirectory(const TiffBlock& block, quint32 offset,
                          const std::function<bool(const TiffEntry&)>& visit)
{
    quint32 count = 0;
    if (!block.read(offset, 2, count))
        return 0;
    for (quint32 i = 0; i < count; ++i) {
        // Worked in qint64, so a count up to 65535 cannot wrap the sum. A directory at 8 puts
        // entry 1 at 8 + 2 + 12 = 22, whose value field is at 30.
        const qint64 at = qint64(offset) + 2 + EntryBytes * i;
        if (!block.has(at, EntryBytes))
            return 0;
        const TiffEntry entry{quint16(block.number(at, 2)), quint16(block.number(at + 2, 2)),
                              block.number(at + 4, 4), at + 8};
        if (!visit(entry))
            return 0;
    }
    // The next-directory offset sits right after the last entry; number yields 0 when the block
    // ends first.
    return block.number(qint64(offset) + 2 + EntryBytes * count, 4);
}

} // namespace pantilo
