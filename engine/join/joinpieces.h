#pragma once

#include "engine/image/encode/pieceformat.h"

#include <QSize>
#include <QString>

#include <optional>

namespace pantilo {

// What to put together, and where.
struct JoinRequest {
    QString manifestPath; // a "<base>.pieces.json" beside its pieces
    QString outputPath;   // its extension tells the format: .png, .bmp, or .jpg/.jpeg/.jpe
    int quality = 90;     // of a JPEG result, 0 to 100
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
    QSize size; // of the result
};

// Puts the pieces a manifest lists together again, row of pieces by row of pieces, so that
// memory holds about one row of pieces: the very pixels of BMP and PNG pieces, JPEG pieces'
// decoded pixels encoded again. A piece that is missing, of another size than the manifest
// says or not of its format is named, and nothing is written.
JoinResult joinPieces(const JoinRequest& request);

// The format a result path's extension asks for; none for another extension.
std::optional<PieceFormat> joinedFormatOf(const QString& outputPath);

} // namespace pantilo
