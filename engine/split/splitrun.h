#pragma once

#include "engine/errors/errorreport.h"
#include "engine/host/dialogs.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/split/splitrunstate.h"
#include "engine/tool/piecetagger.h"

#include <QString>

#include <memory>
#include <optional>

namespace pantilo {

// The run behind "Start Splitting": checks the options, places the metadata tool, and cuts
// every entry of the list into the pieces of its grid (rows × columns, or pieces of a
// size), copying the source's metadata into each. Every statement carries the step number
// that its error report quotes; a failed step is reported and the run goes on with the next.
class SplitRun {
public:
    SplitRun(SplitHost& host, Dialogs& dialogs, PictureCutter& cutter, PieceTagger& tagger);

    // The click handler. Returns at once when a run is already going.
    void start();
    bool inProgress() const { return m_run != nullptr; }
    // Whether the last run ended at a stop request, before its last piece.
    bool stoppedEarly() const { return m_stoppedEarly; }
    // Asks the run going to stop after the piece in hand; that piece is completed with its
    // metadata, and the run ends as usual but for its closing message. Nothing when idle.
    void requestStop();

private:
    enum class Ending {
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

    Ending checkOptionsAndRun(StepTrap& trap);
    std::optional<Ending> refusedGridFields() const;
    void setCutterGrid(StepTrap& trap);
    void placeTool(StepTrap& trap);
    void runEntry(StepTrap& trap, int position);
    void splitEntry(StepTrap& trap, int position);
    qint32 lastPieceOfEntry() const;
    bool cellsHavePixels(StepTrap& trap);
    bool stopBeforePiece(qint64 index, int position);
    void stopWhileDecoding(StepTrap& trap, qint64 index, int position);
    bool writePiece(StepTrap& trap, int index);
    QByteArray jpegStandIn(bool pictureLoaded) const;
    QString writingPath(const QString& piecePath);
    void tagPiece(StepTrap& trap, const QString& piecePath);
    void endEntryTagging(StepTrap& trap);
    void reportTagFailures(StepTrap& trap);
    void finishRun(StepTrap& trap);
    void showEnding(StepTrap& trap, Ending ending);

    SplitHost& m_host;
    Dialogs& m_dialogs;
    PictureCutter& m_cutter;
    PieceTagger& m_tagger;

    std::unique_ptr<SplitRunState> m_run; // while a run goes
    bool m_stoppedEarly = false;          // of the last run
};

} // namespace pantilo
