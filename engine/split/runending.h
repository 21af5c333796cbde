#pragma once

#include "engine/split/gridfields.h"

#include <QString>

#include <optional>

namespace pantilo {

// How a split run ended.
enum class RunEnding {
    Done,
    Stopped,
    FolderMissing,
    NoRows,
    NoColumns,
    NoPieceWidth,
    NoPieceHeight,
    BadOverlap,
    NoFiles,
    BadQuality
};

struct RunEnd {
    RunEnding how = RunEnding::Done;
    qint64 piecesDone = 0;  // pieces written
    qint64 piecesInRun = 0; // as the run counted them when it stopped
};

// The closing message of each ending, the step it is shown at, and whether the pointer is
// set back before it (the run refused its options after showing the hourglass).
struct RunEndingMessage {
    int step;
    bool resetsPointer;
    QString text;
};
RunEndingMessage runEndingMessage(const RunEnd& end);

// The ending of a run whose grid options are refused before it starts; none when they pass.
std::optional<RunEnding> endingOfGridRefusal(GridFieldFault refusal);

} // namespace pantilo
