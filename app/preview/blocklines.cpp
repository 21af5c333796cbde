/*
 * Works out where a lossless JPEG cut would put the pieces of a grid, and writes the preview's
 * line about it. The file's signature is checked first, then its block layout is probed, and
 * BlockGrid moves the grid's lines onto the blocks. A RuntimeError from the probe or the grid
 * comes back as its description in place of pieces.
 */
#include "app/preview/blocklines.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/lossless/blockgrid.h"
#include "engine/image/lossless/losslessjpeg.h"

namespace pantilo {

namespace {

// More lines than that cannot be told apart on the screen; the grid is drawn as it is.
constexpr qint64 mostPiecesDrawn = 20000;

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2 px").arg(size.width()).arg(size.height());
}

} // namespace

BlockLines blockLinesOf(const QString& path, const GridCounts& grid)
{
    if (!hasJpegSignature(path))
        return {{}, QStringLiteral("Not a JPEG file: its pieces are encoded as usual.")};
    try {
        const LosslessJpeg source(path);
        const BlockLayout& layout = source.probe().layout;
        const BlockGrid blocks(grid.pieceGrid(), layout);
        BlockLines lines;
        // Piece 0 seeds both bounds, so the smallest and largest sizes start from a real piece
        // rather than from an empty size.
        QSize smallest = blocks.piece(0).shown.size();
        QSize largest = smallest;
        // Only the first 20000 pieces are stored. The smallest and largest sizes are taken over
        // those drawn pieces alone, while the rows and columns in the text are the whole grid's.
        for (qint64 index = 0; index < blocks.pieceCount() && index < mostPiecesDrawn; ++index) {
            const QRect piece = blocks.piece(index).shown;
            lines.pieces.append(piece);
            smallest = smallest.boundedTo(piece.size());
            largest = largest.expandedTo(piece.size());
        }
        // Orientations from 5 up turn the picture a quarter, so the block's width and height swap
        // to match the picture as shown.
        const QSize block =
            layout.orientation >= 5 ? layout.blockSize.transposed() : layout.blockSize;
        lines.text = QStringLiteral("Lossless: lines on %1 blocks; %2, pieces of %3 to %4")
                         .arg(sizeText(block), rowsAndColumnsText(blocks.rows(), blocks.columns()),
                              sizeText(smallest), sizeText(largest));
        return lines;
    } catch (const RuntimeError& error) {
        return {{}, error.description()};
    }
}

} // namespace pantilo
