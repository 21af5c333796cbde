/*
 * Maps each way a run ends to the step its closing message is shown at, whether the pointer is
 * reset first, and the message text, through one constant table; grid field faults are turned into
 * endings before a run starts.
 */
#include "engine/split/runending.h"

#include <QtGlobal>

#include <array>

namespace pantilo {

namespace {

struct EndingRow {
    RunEnding how;
    int step;
    bool resetsPointer;
    const char* text;
};

// One row per RunEnding value, ten in all; runEndingMessage searches it in order.
constexpr std::array<EndingRow, 10> endingRows{{
    {RunEnding::Done, 202, false, "Done."},
    {RunEnding::Stopped, 202, false, "Stopped after %1 of %2 pieces."},
    {RunEnding::FolderMissing, 204, true, "Folder does not exist. Please select another folder."},
    {RunEnding::BadQuality, 205, true, "JPG Quality must be a number from 1 to 100."},
    {RunEnding::NoRows, 206, false, "Rows must be greater than zero."},
    {RunEnding::NoColumns, 208, false, "Columns must be greater than zero."},
    {RunEnding::NoPieceWidth, 207, false, "Piece width must be a whole number greater than zero."},
    {RunEnding::NoPieceHeight, 207, false,
     "Piece height must be a whole number greater than zero."},
    {RunEnding::BadOverlap, 207, false, "Overlap must be a whole number of pixels, zero or more."},
    {RunEnding::NoFiles, 210, false, "No files added."},
}};

} // namespace

std::optional<RunEnding> endingOfGridRefusal(GridFieldFault refusal)
{
    switch (refusal) {
    case GridFieldFault::None:
        return std::nullopt;
    case GridFieldFault::Columns:
        return RunEnding::NoColumns;
    case GridFieldFault::Rows:
        return RunEnding::NoRows;
    case GridFieldFault::PieceWidth:
        return RunEnding::NoPieceWidth;
    case GridFieldFault::PieceHeight:
        return RunEnding::NoPieceHeight;
    case GridFieldFault::Overlap:
        // Overlap leaves the switch and falls to the BadOverlap return below.
        break;
    }
    return RunEnding::BadOverlap;
}

RunEndingMessage runEndingMessage(const RunEnd& end)
{
    for (const EndingRow& row : endingRows) {
        if (row.how != end.how)
            continue;
        QString text = QString::fromLatin1(row.text);
        if (end.how == RunEnding::Stopped)
            text = text.arg(end.piecesDone).arg(qMax(end.piecesInRun, end.piecesDone));
        return {row.step, row.resetsPointer, text};
    }
    // Every value has a row, so the loop always returns before here.
    Q_UNREACHABLE();
}

} // namespace pantilo
