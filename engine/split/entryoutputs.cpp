/*
 * Holds what one entry's cut needs beside the pixels. nameWith sets the naming, rejects a template
 * whose names clash, sizes the list of written rectangles and finds the source's world file; the
 * other methods read what it set. pieceWritten records each piece's rectangle and writes its world
 * file. writeManifest writes the record of the cut only when every piece it counts was recorded.
 * Pieces are counted from the naming grid, or from blockPieces when fromBlocks is set.
 */
#include "engine/split/entryoutputs.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/pathroutines.h"

#include <algorithm>

namespace pantilo {

namespace {

// 1,048,576 pieces at most are recorded.
constexpr qint64 MostPiecesRecorded = 1 << 20;

} // namespace

void EntryOutputs::nameWith(const SplitOptions& options, const PieceGrid& grid,
                            const QSize& pictureSize, const QString& sourcePath)
{
    naming.nameTemplate = options.nameTemplate;
    naming.numbering = options.numbering;
    naming.grid = grid;
    naming.pictureSize = pictureSize;
    naming.extension = pieceExtension(format);
    const QString clash = naming.nameTemplate.clashIn(grid, pictureSize);
    // Raises InvalidPropertyValue with the clash's text.
    if (!clash.isEmpty())
        throw RuntimeError(InvalidPropertyValue, clash);
    // Kept for the record of the cut only; a grid too fine for one gets none.
    const qint64 pieces = fromBlocks ? blockPieces : naming.pieceCount();
    const qint64 recorded = options.writeManifest ? pieces : 0;
    // One null rectangle for each piece when a manifest is wanted, none otherwise; pieceWritten
    // fills them in.
    written = QVector<QRect>(int(std::clamp<qint64>(recorded, 0, MostPiecesRecorded)));
    worldFile = sourceWorldFile(sourcePath, pictureSize);
}

PiecePlace EntryOutputs::namedPlace(qint64 index) const
{
    if (index < naming.pieceCount())
        return naming.place(index);
    // A cell past the grid (rows counted in halves ask for one, and a cut from blocks may
    // have more pieces) is named by its number alone.
    PiecePlace place;
    // With numbering from 1, index 12 is numbered 13.
    place.number = naming.numbering.start + index;
    return place;
}

QString EntryOutputs::pieceBase(const QString& folder, const SourceName& named, qint64 index) const
{
    return folder + pathSeparator() + naming.nameTemplate.pieceName(named, namedPlace(index));
}

void EntryOutputs::pieceWritten(qint64 index, const QRect& rect, const QString& path)
{
    // Pieces past the list, or any piece when the list is empty, are not recorded.
    if (index < written.size())
        written[int(index)] = rect;
    if (worldFile)
        writePieceWorldFile(*worldFile, rect, path, format);
}

Manifest EntryOutputs::blockManifest(const QString& sourcePath, const LosslessEntry& blocks) const
{
    Manifest manifest;
    manifest.sourcePath = sourcePath;
    manifest.pictureSize = naming.pictureSize;
    manifest.grid = naming.grid;
    manifest.format = PieceFormat::Jpeg;
    manifest.blockAligned = true;
    manifest.nameTemplate = naming.nameTemplate.text();
    manifest.numbering = naming.numbering;
    for (qint64 index = 0; index < blockPieces; ++index) {
        ManifestPiece piece;
        piece.place = namedPlace(index);
        piece.fileName = naming.nameTemplate.pieceName(*namedAs, piece.place) + naming.extension;
        // The row and column of the pieces as cut: the block lines may give another count
        // than the grid.
        piece.place.row = index / blocks.columns();
        piece.place.column = index % blocks.columns();
        piece.blockDigest = blocks.pieceDigest(index);
        manifest.pieces.append(piece);
    }
    return manifest;
}

void EntryOutputs::writeManifest(const QString& folder, const QString& sourcePath,
                                 const LosslessEntry* blocks) const
{
    const qint64 pieces = fromBlocks ? blockPieces : naming.pieceCount();
    // A clamped list fails the size check. 2,000,000 pieces give a list of 1,048,576, so no
    // manifest is written. A piece never written leaves a null rectangle.
    const bool allWritten = !written.isEmpty() && written.size() == pieces
                            && std::none_of(written.begin(), written.end(),
                                            [](const QRect& rect) { return rect.isNull(); });
    // The source's name and, for a cut from blocks, the block entry are needed too.
    if (!allWritten || !namedAs || (fromBlocks && !blocks))
        return;
    Manifest manifest = fromBlocks ? blockManifest(sourcePath, *blocks)
                                   : manifestOf(sourcePath, naming, *namedAs, format);
    // The manifest's pieces follow the piece index, so each takes the rectangle recorded for it.
    for (int index = 0; index < manifest.pieces.size(); ++index)
        manifest.pieces[index].place.rect = written[index];
    pantilo::writeManifest(manifest, folder + pathSeparator() + manifestFileName(naming, *namedAs));
}

} // namespace pantilo
