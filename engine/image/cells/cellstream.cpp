/*
 * Passes a piece's rows on to the wrapped stream, widening rows narrower than the piece with the
 * background in batches of at most 16 rows held in one reused buffer. Once the picture's rows run
 * out, background rows are added until the piece's height is reached. Every row goes through
 * passOn, which feeds the optional blank check and counts rows. finishRows depends on that count,
 * and commit calls it before handing the path on.
 */
#include "engine/image/cells/cellstream.h"

#include <algorithm>
#include <cstring>

namespace pantilo {

namespace {

// Rows padded or filled at a time: as many as a strip of the streamed picture.
constexpr int PaddedRowsAtATime = 16;

} // namespace

// Grayscale8 takes one byte a pixel; the two 32-bit formats take four.
CellStream::CellStream(std::unique_ptr<PieceStream> file, const Shape& shape,
                       std::optional<int> blankTolerance)
    : m_file(std::move(file)), m_shape(shape),
      m_bytesPerPixel(shape.format == QImage::Format_Grayscale8 ? 1 : 4)
{
    if (blankTolerance)
        m_blank.emplace(*blankTolerance);
}

// The blank check sees rows already padded, so the background columns count toward its verdict.
void CellStream::passOn(const uchar* first, qsizetype stride, int count)
{
    if (m_blank)
        m_blank->addRows(first, stride, m_shape.piece.width(), count, m_shape.format);
    m_file->writeRows(first, stride, count);
    m_rowsWritten += count;
}

namespace {

// from and to are pixel indexes; four-byte pixels are written whole as the quint32 background.
void fillPixels(uchar* row, int from, int to, int bytesPerPixel, quint32 background)
{
    if (bytesPerPixel == 1)
        std::fill(row + from, row + to, uchar(background));
    else
        std::fill(reinterpret_cast<quint32*>(row) + from, reinterpret_cast<quint32*>(row) + to,
                  background);
}

} // namespace

void CellStream::writeRows(const uchar* first, qsizetype stride, int count)
{
    const int width = m_shape.piece.width();
    const int pixels = m_shape.pixels.width();
    if (pixels == width) {
        passOn(first, stride, count);
        return;
    }
    const qsizetype rowBytes = qsizetype(width) * m_bytesPerPixel;
    // For example, count 40 gives batches of 16, 16 and 8 rows.
    for (int done = 0; done < count; done += PaddedRowsAtATime) {
        const int rows = std::min(PaddedRowsAtATime, count - done);
        m_padded.resize(size_t(rowBytes * rows));
        for (int row = 0; row < rows; ++row) {
            uchar* padded = m_padded.data() + row * rowBytes;
            // Only the picture's part is copied from the caller's stride; the rest of the row is
            // then filled.
            std::memcpy(padded, first + (done + row) * stride, size_t(pixels * m_bytesPerPixel));
            fillPixels(padded, pixels, width, m_bytesPerPixel, m_shape.background);
        }
        passOn(m_padded.data(), rowBytes, rows);
    }
}

void CellStream::finishRows()
{
    // Negative or zero when at least the piece's height has already been written, so nothing is
    // added.
    const int rest = m_shape.piece.height() - m_rowsWritten;
    if (rest <= 0)
        return;
    const qsizetype rowBytes = qsizetype(m_shape.piece.width()) * m_bytesPerPixel;
    const int rows = std::min(PaddedRowsAtATime, rest);
    m_padded.resize(size_t(rowBytes * rows));
    for (int row = 0; row < rows; ++row)
        fillPixels(m_padded.data() + row * rowBytes, 0, m_shape.piece.width(), m_bytesPerPixel,
                   m_shape.background);
    // The same background rows are sent repeatedly: a rest of 40 goes out as 16, 16 and 8.
    for (int done = 0; done < rest; done += rows)
        passOn(m_padded.data(), rowBytes, std::min(rows, rest - done));
}

void CellStream::commit(const QString& path)
{
    // After this m_rowsWritten reaches the piece's height, so a second call adds nothing.
    finishRows();
    m_file->commit(path);
}

} // namespace pantilo
