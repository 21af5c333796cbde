/*
 * Presents a row source in its shown orientation by decoding the stored picture whole into
 * m_picture on the first rewind, then copying rows out of it. size swaps width and height for a
 * quarter turn; format, profile and resolution pass through unchanged. rewind must succeed before
 * readRows, which gives rows in order from m_nextRow and refuses requests past the shown height.
 */
#include "engine/image/decode/turnedrowsource.h"

#include "engine/image/checks/imageguard.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace pantilo {

namespace {

// Rows decoded at a time while the stored picture is read.
constexpr int DecodeRows = 16;

} // namespace

TurnedRowSource::TurnedRowSource(std::unique_ptr<RowSource> stored,
                                 QImageIOHandler::Transformations transformation)
    : m_stored(std::move(stored)), m_transformation(transformation)
{
}

TurnedRowSource::~TurnedRowSource() = default;

bool TurnedRowSource::quarterTurned() const
{
    return m_transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

QSize TurnedRowSource::size() const
{
    const QSize stored = m_stored->size();
    return quarterTurned() ? stored.transposed() : stored;
}

QImage::Format TurnedRowSource::format() const
{
    return m_stored->format();
}

QByteArray TurnedRowSource::iccProfile() const
{
    return m_stored->iccProfile();
}

qint64 TurnedRowSource::heldBytes() const
{
    // The stored source's own buffers plus the whole decoded picture, sized from the stored,
    // untransposed size.
    return m_stored->heldBytes() + decodedPictureBytes(m_stored->size(), format());
}

QSize TurnedRowSource::dotsPerMeter() const
{
    return m_stored->dotsPerMeter();
}

bool TurnedRowSource::rewind()
{
    m_nextRow = 0;
    // Later rewinds only restart m_nextRow, so the stored source is read just once.
    if (!m_picture.isNull())
        return true;
    if (!m_stored->rewind())
        return false;
    QImage picture(m_stored->size(), m_stored->format());
    // A null QImage means allocation failed and is raised as bad_alloc; a decode failure returns
    // false instead.
    if (picture.isNull())
        throw std::bad_alloc();
    std::vector<uchar*> rows(DecodeRows);
    // Rows are read in batches of DecodeRows, with a shorter last batch: 40 rows are read as 16,
    // 16 and 8.
    for (int y = 0; y < picture.height(); y += DecodeRows) {
        const int count = qMin(DecodeRows, picture.height() - y);
        for (int i = 0; i < count; ++i)
            rows[size_t(i)] = picture.scanLine(y + i);
        if (!m_stored->readRows(rows.data(), count))
            return false;
    }
    // Set only once every row has decoded, so a failed read leaves m_picture null and the next
    // rewind decodes again.
    m_picture = std::move(picture);
    return true;
}

bool TurnedRowSource::readRows(uchar* const* rows, int count)
{
    const QSize shown = size();
    // The whole request must fit: with 100 shown rows and m_nextRow at 96, asking for 8 fails
    // without writing any row.
    if (m_picture.isNull() || count < 0 || m_nextRow + count > shown.height())
        return false;
    // A 32-bit picture is copied one quint32 per pixel; any other depth is copied one byte per
    // pixel.
    if (m_picture.depth() == 32)
        gatherRows<quint32>(rows, count);
    else
        gatherRows<uchar>(rows, count);
    m_nextRow += count;
    return true;
}

// The stored picture is mirrored and flipped first, then turned a quarter clockwise, as the
// image reader does it.
template <typename Pixel> void TurnedRowSource::gatherRows(uchar* const* rows, int count) const
{
    const int width = m_picture.width();
    const int height = m_picture.height();
    const bool mirrored = m_transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flipped = m_transformation.testFlag(QImageIOHandler::TransformationFlip);
    const uchar* const bits = m_picture.constBits();
    const qsizetype stride = m_picture.bytesPerLine();
    const auto storedRow = [&](int y) { return reinterpret_cast<const Pixel*>(bits + y * stride); };
    if (!quarterTurned()) {
        for (int i = 0; i < count; ++i) {
            const int shownY = m_nextRow + i;
            // A flip reads stored rows from the bottom up; a mirror reverses each row.
            const Pixel* from = storedRow(flipped ? height - 1 - shownY : shownY);
            auto* to = reinterpret_cast<Pixel*>(rows[i]);
            if (mirrored)
                std::reverse_copy(from, from + width, to);
            else
                std::copy(from, from + width, to);
        }
        return;
    }
    // A shown row is a stored column, read across the rows asked for at once so that the
    // stored picture is visited a run of neighbouring pixels at a time.
    const int firstColumn = mirrored ? width - 1 - m_nextRow : m_nextRow;
    // Shown row r is stored column r, or width-1-r when mirrored, so a batch steps across
    // neighbouring columns.
    const int columnStep = mirrored ? -1 : 1;
    for (int shownX = 0; shownX < height; ++shownX) {
        // Shown x counts stored rows from the bottom, or from the top when flipped. Example: a 4×3
        // stored picture with no other flags gives shown row 0 as column 0 read from stored row 2
        // up to row 0.
        const Pixel* from = storedRow(flipped ? shownX : height - 1 - shownX) + firstColumn;
        for (int i = 0; i < count; ++i)
            reinterpret_cast<Pixel*>(rows[i])[shownX] = from[i * columnStep];
    }
}

} // namespace pantilo
