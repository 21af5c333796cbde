/*
 * Indexes and decodes the rows of run-length BMP pictures. RunLengthRows walks the codes once, in
 * its constructor, and records where each stored row's runs begin. readRow then decodes any single
 * row from the mapped bytes, starting at that entry. RunLengthRowSource owns the mapping and the
 * palette and hands rows out top-down from that index, so rewinding only resets a counter.
 */
#include "engine/image/decode/bmprunlength.h"

#include "engine/platform/mappedfile.h"

#include <algorithm>

namespace pantilo {

namespace {

// The codes of the runs: a count and an index (two alternating ones for RLE4), or 0 and an
// escape: 0 end of line, 1 end of bitmap, 2 a delta (right, up), 3 or more that many
// indices as they are, padded to an even byte count.
enum Escape : uchar { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

// An absolute run's byte count, padded to an even number: RLE8 with 3 indices takes 3 bytes,
// padded to 4; RLE4 with 5 indices takes (5+1)/2 = 3 bytes, padded to 4.
qint64 absoluteBytes(uchar count, bool fourBits)
{
    const qint64 bytes = fourBits ? (count + 1) / 2 : count;
    return (bytes + 1) / 2 * 2;
}

int indexAt(const uchar* bytes, qint64 i, bool fourBits)
{
    return fourBits ? (i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F) : bytes[i];
}

} // namespace

RunLengthRows::RunLengthRows(const uchar* data, qint64 size, qint64 dataOffset, qint64 width,
                             qint64 height, bool fourBits)
    : m_data(data), m_size(size), m_width(width), m_fourBits(fourBits)
{
    qint64 at = dataOffset;
    qint64 y = 0;
    qint64 x = 0;
    m_starts.push_back({0, at, 0});
    while (y < height && at + 2 <= size) {
        const uchar count = data[at];
        const uchar code = data[at + 1];
        at += 2;
        if (count > 0) {
            x += count;
        } else if (code == EndOfLine) {
            x = 0;
            if (++y < height)
                m_starts.push_back({y, at, 0});
        } else if (code == EndOfBitmap || (code == Delta && at + 2 > size)) {
            return;
        } else if (code == Delta) {
            x += data[at];
            const uchar up = data[at + 1];
            at += 2;
            y += up;
            // A delta that climbs, say 3 rows from row 5, records row 8 starting at the new
            // column; rows 6 and 7 get no entry and read as palette entry 0. A delta that only
            // moves right stays in its row and needs no entry.
            if (up > 0 && y < height)
                m_starts.push_back({y, at, x});
        } else {
            at += absoluteBytes(code, fourBits);
            x += code;
        }
    }
}

void RunLengthRows::readRow(qint64 y, const std::vector<QRgb>& palette, QRgb* row) const
{
    std::fill(row, row + m_width, palette[0]);
    const auto start = std::lower_bound(
        m_starts.begin(), m_starts.end(), y,
        [](const RowStart& rowStart, qint64 wanted) { return rowStart.row < wanted; });
    // With no entry for this row, the whole row stays palette entry 0.
    if (start == m_starts.end() || start->row != y)
        return;
    qint64 at = start->at;
    qint64 x = start->x;
    const auto put = [&](qint64 column, int index) {
        if (column < m_width)
            row[column] = palette[size_t(index)];
    };
    while (at + 2 <= m_size) {
        const uchar count = m_data[at];
        const uchar code = m_data[at + 1];
        at += 2;
        if (count > 0) {
            // An encoded run repeats one byte; in RLE4 its high and low nibbles alternate, so i %
            // 2 picks which one, and in RLE8 the byte itself is the index.
            const uchar pair[2] = {code, code};
            for (qint64 i = 0; i < count && x + i < m_width; ++i)
                put(x + i, indexAt(pair, m_fourBits ? i % 2 : 0, m_fourBits));
            x += count;
        } else if (code == EndOfLine || code == EndOfBitmap) {
            return;
        } else if (code == Delta) {
            if (at + 2 > m_size || m_data[at + 1] > 0) // the runs go on in a row above
                return;
            x += m_data[at];
            at += 2;
        } else {
            if (at + (m_fourBits ? (code + 1) / 2 : code) > m_size)
                return;
            for (qint64 i = 0; i < code && x + i < m_width; ++i)
                put(x + i, indexAt(m_data + at, i, m_fourBits));
            x += code;
            at += absoluteBytes(code, m_fourBits);
        }
    }
}

RunLengthRowSource::RunLengthRowSource(std::unique_ptr<MappedFile> file, qint64 dataOffset,
                                       QSize size, bool fourBits, std::vector<QRgb> palette)
    : m_file(std::move(file)), m_size(size), m_palette(std::move(palette)),
      m_rows(m_file->data(), m_file->size(), dataOffset, size.width(), size.height(), fourBits)
{
}

RunLengthRowSource::~RunLengthRowSource() = default;

// The index of where rows begin; the file itself is mapped, not held.
qint64 RunLengthRowSource::heldBytes() const
{
    // 24 bytes a row: at most one RowStart of three qint64 values for each row.
    return qint64(m_size.height()) * 24;
}

bool RunLengthRowSource::rewind()
{
    m_next = 0;
    return true;
}

bool RunLengthRowSource::readRows(uchar* const* rows, int count)
{
    if (m_next + count > m_size.height())
        return false;
    // Stored rows run bottom-up, so with a height of 100 the first row handed out is stored row 99
    // and the tenth is stored row 90.
    for (int i = 0; i < count; ++i, ++m_next)
        m_rows.readRow(m_size.height() - 1 - m_next, m_palette, reinterpret_cast<QRgb*>(rows[i]));
    return !m_file->truncated();
}

} // namespace pantilo
