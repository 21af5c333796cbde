/*
 * Wraps a JPEG source read block by block, with the grid snapped to the source's block layout.
 * Each piece's place, file and digest all come from that one snapped grid.
 */
#include "engine/split/losslessentry.h"

#include "engine/image/checks/jpegshape.h"

#include <algorithm>
#include <limits>

namespace pantilo {

bool cutsFromBlocks(const SplitOptions& options, const QString& path)
{
    return options.losslessJpeg && options.format == PieceFormat::Jpeg && hasJpegSignature(path);
}

LosslessEntry::LosslessEntry(const QString& path, const PieceGrid& grid)
    : m_source(path), m_grid(grid, m_source.probe().layout)
{
    m_source.readBlocks();
}

qint32 LosslessEntry::lastPieceIndex() const
{
    // Capped at the largest qint32 before one is subtracted; an empty grid gives -1.
    return qint32(std::min<qint64>(m_grid.pieceCount(), std::numeric_limits<qint32>::max()) - 1);
}

QRect LosslessEntry::pieceRect(qint64 index) const
{
    return m_grid.piece(index).shown;
}

void LosslessEntry::writePiece(qint64 index, const QString& path)
{
    m_source.writePiece(m_grid.piece(index), path);
}

QByteArray LosslessEntry::pieceDigest(qint64 index) const
{
    return blockDigest(m_source.blocks(), m_grid.piece(index).stored);
}

} // namespace pantilo
