#pragma once

#include "engine/host/splitoptions.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/split/losslessentry.h"
#include "engine/split/manifest.h"
#include "engine/split/piecenames.h"
#include "engine/split/worldfile.h"

#include <QRect>
#include <QString>
#include <QVector>

#include <optional>

namespace pantilo {

// How the pieces of the entry in hand are named, and what is written beside them.
struct EntryOutputs {
    EntryNaming naming;
    SourceName source; // as the entry's file name gives it
    PieceFormat format = PieceFormat::Jpeg;
    bool fromBlocks = false;
    qint64 blockPieces = 0; // the pieces of a cut from blocks, whose grid moved onto them
    // The source's world file as shown, when one lies beside it: each piece gets its own.
    std::optional<WorldFile> worldFile;
    // Where each piece written lies in the picture as shown, when the record of the cut is
    // asked for; empty for one not written.
    QVector<QRect> written;
    // The copy the pieces were named under (" (2)" and on), once the first is named.
    std::optional<SourceName> namedAs;

    // The names of the entry's pieces with the options' template and numbering, for the grid
    // in the source's picture of that size as shown; its world file read. Raises
    // InvalidPropertyValue with the template's plain message when two of its pieces would
    // share a name.
    void nameWith(const SplitOptions& options, const PieceGrid& grid, const QSize& pictureSize,
                  const QString& sourcePath);
    // The path of piece index as named names it, in the folder, without its extension.
    QString pieceBase(const QString& folder, const SourceName& named, qint64 index) const;
    // Records the piece as written at rect, with its world file when the source has one.
    void pieceWritten(qint64 index, const QRect& rect, const QString& path);
    // The record of the cut beside the pieces, once every piece of the entry is written:
    // "<base>.pieces.json" in the folder. Nothing when some piece is missing. Pieces cut from
    // the source's blocks (given) are recorded where they lie, on the block lines, with the
    // digests of their blocks.
    void writeManifest(const QString& folder, const QString& sourcePath,
                       const LosslessEntry* blocks = nullptr) const;

private:
    // Where piece index lies by the grid's naming; by its number alone past the grid.
    PiecePlace namedPlace(qint64 index) const;
    Manifest blockManifest(const QString& sourcePath, const LosslessEntry& blocks) const;
};

} // namespace pantilo
