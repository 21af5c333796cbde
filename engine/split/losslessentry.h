#pragma once

#include "engine/host/splitoptions.h"
#include "engine/image/lossless/blockgrid.h"
#include "engine/image/lossless/losslessjpeg.h"

#include <QRect>
#include <QString>

namespace pantilo {

// Whether the run cuts the entry at path from its compressed blocks: lossless JPEG pieces
// asked for, and the file is a JPEG (other entries are cut as usual).
bool cutsFromBlocks(const SplitOptions& options, const QString& path);

// A JPEG entry cut from its compressed blocks, on the block lines nearest the grid's.
class LosslessEntry {
public:
    // Reads the entry's header and blocks: raises what that raises (a damaged file 481, a grid
    // finer than the blocks allow 380, too little memory 7, a stop DecodingStopped).
    LosslessEntry(const QString& path, const PieceGrid& grid);

    qint32 lastPieceIndex() const;
    qint64 pieceCount() const { return m_grid.pieceCount(); }
    int columns() const { return m_grid.columns(); }
    // Where piece index lies in the picture as shown.
    QRect pieceRect(qint64 index) const;
    void writePiece(qint64 index, const QString& path);
    // blockDigest() of piece index's blocks, as the piece written from them has it.
    QByteArray pieceDigest(qint64 index) const;

private:
    LosslessJpeg m_source;
    BlockGrid m_grid;
};

} // namespace pantilo
