#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

namespace pantilo {

// A TIFF block in memory (the body of an EXIF segment after its "Exif\0\0" mark) read in
// its byte order, every read checked against its end.
class TiffBlock {
public:
    explicit TiffBlock(QByteArrayView bytes);

    // Whether it starts with a classic TIFF header, in either byte order.
    bool valid() const;
    bool has(qint64 offset, qint64 length) const;
    // An unsigned number of 1, 2 or 4 bytes at offset; false where the block ends first.
    bool read(qint64 offset, int bytes, quint32& value) const;
    // The same, 0 where the block ends first.
    quint32 number(qint64 offset, int bytes) const;
    // The offset of the first directory.
    quint32 firstDirectory() const { return number(4, 4); }

private:
    QByteArrayView m_bytes;
    bool m_bigEndian = false;
};

// One entry of a directory: its tag, type and count, and where its value field is (the
// value itself when it fits in four bytes, else the offset of the value).
struct TiffEntry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    qint64 valueOffset = 0;
};

// Bytes of one value of an integer type (BYTE, SHORT, LONG, their signed twins); 0 for any
// other type.
int tiffIntegerBytes(quint16 type);

// Tells visit each entry of the directory at offset that lies inside the block, in order,
// until visit returns false. Returns the offset of the next directory: 0 when there is none,
// the directory does not lie whole inside the block, or the walk was stopped.
quint32 walkTiffDirectory(const TiffBlock& block, quint32 offset,
                          const std::function<bool(const TiffEntry&)>& visit);

} // namespace pantilo
