#pragma once

#include "engine/errors/errorreport.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/split/splitrunstate.h"
#include "engine/tool/piecetagger.h"

#include <QString>

#include <memory>
#include <optional>

namespace pantilo {

// The routine a split run's failures are reported from.
QString splitRunReportContext();

// The run behind "Start Splitting": checks the options, places the metadata tool, and cuts
// every entry of the list into the pieces of its grid (rows × columns, or pieces of a
// size), copying the source's metadata into each. It reads its options from the host and
// tells the host what happens. Every statement carries the step number that its failure is
// told with; a failed step is told and the run goes on with the next.
class SplitRun {
public:
    SplitRun(SplitHost& host, PictureCutter& cutter, PieceTagger& tagger);

    // The click handler. Returns at once when a run is already going.
    void start();
    bool inProgress() const { return m_run != nullptr; }
    // Whether the last run ended at a stop request, before its last piece.
    bool stoppedEarly() const { return m_stoppedEarly; }
    // Asks the run going to stop after the piece in hand; that piece is completed with its
    // metadata, and the run ends as usual but for its closing message. Nothing when idle.
    void requestStop();

private:
    RunEnding checkOptionsAndRun(StepTrap& trap);
    void setCutterGrid(StepTrap& trap, const GridOptions& grid);
    void shapeCutterGrid(StepTrap& trap, const SplitOptions& options);
    void placeTool(StepTrap& trap);
    void runEntry(StepTrap& trap, int position);
    void splitEntry(StepTrap& trap, int position);
    qint32 lastPieceOfEntry() const;
    bool loadPicture(StepTrap& trap, const QString& entryPath);
    void loadCutterPicture(const QString& entryPath);
    bool loadBlocks(StepTrap& trap, const QString& entryPath);
    bool nameEntryPieces(StepTrap& trap);
    void writePieces(StepTrap& trap, int position);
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
    void showEnding(StepTrap& trap, RunEnding ending);

    SplitHost& m_host;
    PictureCutter& m_cutter;
    PieceTagger& m_tagger;

    std::unique_ptr<SplitRunState> m_run; // while a run goes
    bool m_stoppedEarly = false;          // of the last run
};

} // namespace pantilo
