#pragma once

#include "engine/errors/errorreport.h"
#include "engine/host/dialogs.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/tool/toolcommand.h"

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

private:
    enum class Ending { Done, FolderMissing, NoRows, NoColumns, NoFiles };

    Ending checkOptionsAndRun(StepTrap& trap);
    void placeTool(StepTrap& trap);
    void splitEntry(StepTrap& trap, int position);
    void writePiece(StepTrap& trap, int index, const QString& entryPath);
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
    QString m_extension;
};

} // namespace pantilo
