#pragma once

#include "engine/image/encode/pieceformat.h"
#include "engine/tool/piecetagger.h"

#include <QSize>
#include <QString>

#include <optional>

namespace pantilo {

// What to put together, and where.
struct JoinRequest {
    QString manifestPath; // a "<base>.pieces.json" beside its pieces
    QString outputPath;   // its extension tells the format: .png, .bmp, or .jpg/.jpeg/.jpe
    int quality = 90;     // of a JPEG result encoded again, 0 to 100
    // Copies the source's tags into the result, as into pieces; none: no tags are copied.
    PieceTagger* tagger = nullptr;
};

// How a join ended.
struct JoinResult {
    bool joined = false;
    // "Joined 12 pieces into /out/Holiday.png (4000 × 3000 px)." or what went wrong, ending
    // in "Nothing was written." A file is written whole under its name or not at all.
    QString message;
    // The picture the pieces were cut from, as the manifest records it: the source of tags
    // to copy into the result.
    QString sourcePath;
    QSize size;            // of the result
    bool byBlocks = false; // put together from the pieces' blocks, not encoded again
    // One line about how the join went otherwise than asked: JPEG pieces that could not be
    // put together block for block, and why, encoded again instead.
    QString note;
    // Why the source's tags are not in the result (its source missing, the copy failed);
    // empty when they are, or when none were to be copied.
    QString tagsProblem;
};

// Puts the pieces a manifest lists together again, row of pieces by row of pieces, so that
// memory holds about one row of pieces: the very pixels of BMP and PNG pieces, JPEG pieces'
// decoded pixels encoded again. JPEG pieces cut from their source's blocks are put together
// into a JPEG result from their blocks (joinBlocks), with the very pixels of the pieces; when
// they cannot be, they are encoded again (and the note says why). A piece that is missing, of
// another size than the manifest says, not of its format or not the piece cut is named, and
// nothing is written. The result gets the source's tags through the request's tagger, when
// the source still exists; without them it is still written (tagsProblem says why).
JoinResult joinPieces(const JoinRequest& request);

// The format a result path's extension asks for; none for another extension.
std::optional<PieceFormat> joinedFormatOf(const QString& outputPath);

} // namespace pantilo
