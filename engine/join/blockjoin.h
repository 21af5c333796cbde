#pragma once

#include "engine/join/joinplan.h"

#include <QString>

namespace pantilo {

// How a join block for block ended.
struct BlockJoinOutcome {
    enum class Kind {
        Joined,   // the file is written
        NotAlike, // the pieces cannot be put together block for block; nothing written
        Failed,   // a piece is not the one cut, or the file could not be; nothing written
    };
    Kind kind = Kind::Failed;
    QString reason; // why not alike, or why it failed, naming the piece
};

// Puts the JPEG pieces of a cut from a source's blocks (plan.manifest.blockAligned) together
// into the JPEG file at path from their blocks, with no decoding and no encoding: the file
// decodes to the very pixels of the pieces. The pieces must share their colour space,
// sampling, quantisation tables and orientation, each but the last of a row or column must
// be whole blocks wide and high; otherwise they are NotAlike, unless the manifest holds their
// blocks' digests, which tell a piece that is not the one cut (Failed, naming it). The whole
// picture's blocks are held while it is written (blockJoinPeakBytes); a picture whose blocks
// do not fit in the memory available is refused (Failed). The file appears whole under path
// or not at all.
// Failures name the file as shownPath (the result's name when path is a working name).
BlockJoinOutcome joinBlocks(const JoinPlan& plan, const QString& path, const QString& shownPath);

// The most memory a join block for block holds: the picture's blocks, the largest piece's
// blocks, the compressor and what the program itself needs.
qint64 blockJoinPeakBytes(qint64 pictureBlockBytes, qint64 largestPieceBlockBytes);
// The plain refusal of a join whose peak does not fit in what is available
// (pictureFitsInMemory); empty when it fits.
QString blockJoinMemoryProblem(qint64 peakBytes, qint64 availableBytes);

} // namespace pantilo
