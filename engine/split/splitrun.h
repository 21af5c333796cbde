#pragma once

#include "engine/errors/errorreport.h"
#include "engine/host/dialogs.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/tool/toolcommand.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace pantilo {

// The run behind "Start Splitting": checks the options, places the metadata tool, and cuts
// every entry of the list into rows × columns pieces, copying the source's metadata into
// each. Every statement carries the step number that its error report quotes; a failed
// step is reported and the run goes on with the next one.
class SplitRun {
public:
    SplitRun(SplitHost& host, Dialogs& dialogs, PictureCutter& cutter, ToolRunner& tool);

    // The click handler. Returns at once when a run is already going.
    void start();
    bool inProgress() const { return m_inProgress; }
    // Whether the last run ended at a stop request, before its last piece.
    bool stoppedEarly() const { return m_stopped; }
    // Asks the run going to stop after the piece in hand; that piece is completed with its
    // metadata, and the run ends as usual but for its closing message. Nothing when idle.
    void requestStop();

private:
    enum class Ending { Done, Stopped, FolderMissing, NoRows, NoColumns, NoFiles, BadQuality };

    Ending checkOptionsAndRun(StepTrap& trap);
    void placeTool(StepTrap& trap);
    void splitEntry(StepTrap& trap, int position);
    bool cellsHavePixels(StepTrap& trap);
    bool stopBeforePiece(qint64 index, int position);
    bool writePiece(StepTrap& trap, int index, const QString& entryPath);
    void copyTagsAhead(const QString& entryPath, bool pictureLoaded);
    void copyMetadata(StepTrap& trap, const QString& entryPath, const QString& piecePath);
    void finishRun(StepTrap& trap);
    void showEnding(StepTrap& trap, Ending ending);

    SplitHost& m_host;
    Dialogs& m_dialogs;
    PictureCutter& m_cutter;
    ToolRunner& m_tool;

    bool m_inProgress = false;
    // State of the current run; values kept across steps as the run's variables are.
    QString m_toolPath;
    QByteArray m_toolImage;
    bool m_toolUsable = false;
    QStringList m_nameParts;
    qint32 m_lastCellIndex = 0;
    QString m_pieceBase;
    QString m_pieceStem; // m_pieceBase without its number
    QString m_extension;
    int m_entryCount = 0;
    // Where earlier entries of this run wrote pieces (pieceStem), and where this entry did:
    // a later entry never writes over them.
    QSet<QString> m_stemsOfEarlierEntries;
    QSet<QString> m_stemsOfThisEntry;
    bool m_stopRequested = false;
    bool m_stopped = false;
    qint64 m_piecesDone = 0;
    qint64 m_piecesInRun = 0; // as the run sees it when it stops
};

} // namespace pantilo
