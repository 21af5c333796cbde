#include "engine/split/splitrun.h"

#include "engine/errors/conversions.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/gridfields.h"
#include "engine/split/piecenames.h"
#include "engine/tool/toolfile.h"

#include <QFileDevice>
#include <QScopeGuard>

namespace pantilo {

namespace {

RuntimeError untrustedTool(const QString& toolPath)
{
    return RuntimeError(PermissionDenied,
                        QStringLiteral("Permission denied: %1 is not safe to run").arg(toolPath));
}

// The JPEG quality of the Quality text; 150 passes here and the writer takes it as 100.
quint8 jpegQuality(const QString& text)
{
    return roundToByte(roundToInt16(toDoubleStrict(text)));
}

bool isJpegQuality(const QString& text)
{
    try {
        jpegQuality(text);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

// An unreadable entry's report names the file on a line of its own below the error's
// description, so that the user knows which of many entries failed.
RuntimeError namingTheEntry(const RuntimeError& error, const QString& entryPath)
{
    return RuntimeError(error.number(), error.description() + QStringLiteral("\r\n") + entryPath);
}

} // namespace

SplitRun::SplitRun(SplitHost& host, Dialogs& dialogs, PictureCutter& cutter, ToolRunner& tool)
    : m_host(host), m_dialogs(dialogs), m_cutter(cutter), m_tool(tool)
{
}

void SplitRun::start()
{
    if (m_inProgress) // 100
        return;
    m_inProgress = true; // 102
    // Cleared however the run ends, also when the window closes in the middle of it.
    const QScopeGuard clearInProgress([this] { m_inProgress = false; }); // 212
    m_nameParts.clear();
    m_lastCellIndex = 0;
    m_pieceBase.clear();
    m_stemsOfEarlierEntries.clear();
    m_stemsOfThisEntry.clear();
    m_stopRequested = false;
    m_stopped = false;
    m_piecesDone = 0;
    m_piecesInRun = 0;
    StepTrap trap(m_dialogs, mainWindowContext(QStringLiteral("PushButton2_Click")));
    const Ending ending = checkOptionsAndRun(trap);
    showEnding(trap, ending);
}

void SplitRun::requestStop()
{
    if (m_inProgress)
        m_stopRequested = true;
}

SplitRun::Ending SplitRun::checkOptionsAndRun(StepTrap& trap)
{
    if (m_host.entryCount() == 0) // 106
        return Ending::NoFiles;
    // A text that is no number is refused like zero, since the grid cannot be cut by it.
    if (!isPositiveNumber(m_host.columnsText())) // 108
        return Ending::NoColumns;
    if (!isPositiveNumber(m_host.rowsText())) // 110
        return Ending::NoRows;
    bool passed = true;
    trap.step(112, [&] { m_host.setMousePointer(MousePointer::Hourglass); });
    trap.step(114, [&] { m_cutter.setRows(gridCountOfField(m_host.rowsText())); });
    trap.step(116, [&] { m_cutter.setColumns(gridCountOfField(m_host.columnsText())); });
    trap.step(118, [&] { m_host.progressBar().setMaximum(m_host.entryCount()); });
    trap.step(124, [&] { passed = isFolderPath(m_host.outputFolderText()) == true; });
    if (!passed)
        return Ending::FolderMissing;
    // A quality that no piece could be written at would fail every piece of the run.
    if (!m_host.saveAsBmp() && !m_host.saveAsPng() && !isJpegQuality(m_host.qualityText()))
        return Ending::BadQuality;

    placeTool(trap);
    if (m_toolUsable)
        m_tool.prepare(m_toolPath);
    m_entryCount = m_host.entryCount(); // 132: counted once
    for (int position = 1; position <= m_entryCount && !m_stopped; ++position) {
        m_stemsOfEarlierEntries.unite(m_stemsOfThisEntry);
        m_stemsOfThisEntry.clear();
        trap.startGroup(); // one report per entry for each step and error
        splitEntry(trap, position);
    }
    trap.endGroup();
    finishRun(trap);
    return m_stopped ? Ending::Stopped : Ending::Done;
}

void SplitRun::placeTool(StepTrap& trap)
{
    m_toolUsable = false;
    trap.step(126, [&] { m_toolPath = toolPath(); });
    trap.step(128, [&] { m_toolImage = loadToolImage(); });
    trap.step(130, [&] {
        switch (examineToolFile(m_toolPath)) {
        case ToolFileState::Trusted:
            m_toolUsable = true;
            return;
        case ToolFileState::Untrusted:
            // Someone else could have written it: never run it.
            throw untrustedTool(m_toolPath);
        case ToolFileState::Absent:
            writeBytesToNewFile(
                m_toolImage, m_toolPath, [this] { m_host.yield(); },
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // The write yields first: a file that appeared meanwhile was not written by us.
            if (examineToolFile(m_toolPath) != ToolFileState::Trusted)
                throw untrustedTool(m_toolPath);
            m_toolUsable = true;
        }
    });
}

void SplitRun::splitEntry(StepTrap& trap, int position)
{
    ProgressBar& bar = m_host.progressBar();
    m_host.yield(); // 134
    trap.step(136, [&] { bar.setValue(position); });
    QString entryPath;
    trap.step(138, [&] { entryPath = m_host.entryText(position); });
    trap.step(140,
              [&] { bar.setText(QStringLiteral("Processing: ") + fileNameOfPath(entryPath)); });
    m_host.yield();                                                 // 142
    const QStringList pathParts = entryPath.split(pathSeparator()); // 144
    if (pathParts.size() >= 2)                                      // 146
        m_nameParts = nameParts(pathParts.last());                  // 148
    // The tool gets ready for the tags while the picture is decoded; what a wait for it raises
    // is reported at the tag copy's step, where the wait used to be.
    trap.step(176, [&] { copyTagsAhead(entryPath, false); });
    // An entry that cannot be decoded is skipped after its report: cutting the previous
    // picture under this entry's names would write wrong pieces.
    if (!trap.step(150, [&] {
            try {
                m_cutter.loadPicture(entryPath);
            } catch (const RuntimeError& error) {
                throw namingTheEntry(error, entryPath);
            } catch (const std::bad_alloc&) {
                throw namingTheEntry(RuntimeError(OutOfMemory), entryPath);
            }
        }))
        return;
    trap.step(156, [&] {
        m_lastCellIndex = lastPieceIndexOfFields(m_host.rowsText(), m_host.columnsText());
    });
    if (m_lastCellIndex >= 0 && !cellsHavePixels(trap))
        return;
    trap.step(176, [&] { copyTagsAhead(entryPath, true); });
    for (qint64 index = 0; index <= m_lastCellIndex; ++index) { // 158
        if (stopBeforePiece(index, position))
            return;
        if (writePiece(trap, int(index), entryPath))
            m_stemsOfThisEntry.insert(m_pieceStem);
        ++m_piecesDone;
        // A streamed file that broke off after its check has been reported once; its
        // remaining cells cannot be cut.
        if (m_cutter.pictureFailed())
            return;
    }
}

// A grid finer than the picture (1000 columns on 600 pixels) has no cell to write: it is
// reported once, at the write step as every cell would be, and the entry's pieces skipped.
bool SplitRun::cellsHavePixels(StepTrap& trap)
{
    const int writeStep = m_host.saveAsBmp() || m_host.saveAsPng() ? 168 : 172;
    return trap.step(writeStep, [&] { m_cutter.cellRect(0, m_cutter.pictureSize()); });
}

bool SplitRun::stopBeforePiece(qint64 index, int position)
{
    if (!m_stopRequested)
        return false;
    m_stopped = true;
    // The later entries counted with this entry's grid, as the run would have cut them.
    const qint64 cellsPerEntry = qint64(m_lastCellIndex) + 1;
    m_piecesInRun =
        m_piecesDone + (cellsPerEntry - index) + (m_entryCount - position) * cellsPerEntry;
    return true;
}

// True when the piece file was written.
bool SplitRun::writePiece(StepTrap& trap, int index, const QString& entryPath)
{
    m_host.yield(); // 160
    const bool named = trap.step(162, [&] {
        if (m_nameParts.isEmpty())
            throw RuntimeError(SubscriptOutOfRange);
        const QString folder = m_host.outputFolderText();
        const QString baseName =
            unclaimedBaseName(folder, m_nameParts.first(), m_stemsOfEarlierEntries,
                              keptFiles(m_host, qint64(m_lastCellIndex) + 1, m_stemsOfThisEntry));
        m_pieceStem = pieceStem(folder, baseName);
        m_pieceBase = pieceBase(folder, baseName, index + 1);
    });
    if (!named) // no name for the piece: nothing to write or tag
        return false;
    bool written = false;
    if (m_host.saveAsBmp()) {                 // 164
        m_extension = QStringLiteral(".bmp"); // 166
        written = trap.step(168, [&] {
            m_cutter.writeCell(index, m_pieceBase + m_extension, PieceFormat::Bmp, 0);
        });
    } else if (m_host.saveAsPng()) {
        m_extension = QStringLiteral(".png");
        written = trap.step(168, [&] {
            m_cutter.writeCell(index, m_pieceBase + m_extension, PieceFormat::Png, 0);
        });
    } else {
        m_extension = QStringLiteral(".jpg"); // 170
        written = trap.step(172, [&] {
            const quint8 quality = jpegQuality(m_host.qualityText());
            m_cutter.writeCell(index, m_pieceBase + m_extension, PieceFormat::Jpeg, quality);
        });
    }
    // The tool must never run on a path the run did not write: there may stand a folder of
    // the user's whose pictures the tool would rewrite.
    if (!written)
        return false;
    m_host.pieceWritten();
    copyMetadata(trap, entryPath, m_pieceBase + m_extension);
    return true;
}

// The tool works on the tags of the entry's JPEG pieces while the picture is decoded and cut:
// on a stand-in that opens as a colour picture's pieces do before it is loaded, then on one
// that opens as its own pieces will. Each piece's own commands then find its tags done.
void SplitRun::copyTagsAhead(const QString& entryPath, bool pictureLoaded)
{
    if (!m_toolUsable || m_host.saveAsBmp() || m_host.saveAsPng()
        || !isJpegQuality(m_host.qualityText()))
        return;
    const quint8 quality = jpegQuality(m_host.qualityText());
    const QByteArray standIn =
        pictureLoaded ? m_cutter.jpegStandIn(quality) : PictureCutter::plainJpegStandIn(quality);
    if (!standIn.isEmpty())
        m_tool.copyTagsAhead(tagCopyCommand(m_toolPath, entryPath, QString()), standIn);
}

void SplitRun::copyMetadata(StepTrap& trap, const QString& entryPath, const QString& piecePath)
{
    if (!m_toolUsable)
        return;
    ToolCommand command;
    trap.step(174, [&] { command = tagCopyCommand(m_toolPath, entryPath, piecePath); });
    trap.step(176, [&] {
        ProgressBar& bar = m_host.progressBar();
        m_tool.runAndWaitWithProgress(command, 0, &bar, bar.text(), bar.value(),
                                      m_host.entryCount());
    });
    trap.step(180, [&] { command = backupDeleteCommand(m_toolPath, piecePath); });
    trap.step(182, [&] { m_tool.runAndWait(command, 0); });
}

void SplitRun::finishRun(StepTrap& trap)
{
    m_cutter.releasePendingPieces(); // a stopped run leaves no piece written ahead
    m_tool.finish();
    trap.step(190, [&] {
        if (m_toolUsable)
            deleteFileQuiet(m_toolPath, [this] { m_host.yield(); });
    });
    trap.step(194, [&] { m_host.setMousePointer(MousePointer::Default); });
    trap.step(192, [&] { m_host.progressBar().setValue(0); });
    trap.step(196, [&] { m_host.progressBar().setText(QStringLiteral("Progress Bar")); });
}

void SplitRun::showEnding(StepTrap& trap, Ending ending)
{
    const auto show = [&](int step, const QString& text) {
        trap.step(step, [&] {
            m_dialogs.message(text, m_dialogs.applicationTitle(), MessageIcon::None);
        });
    };
    switch (ending) {
    case Ending::Done:
        show(202, QStringLiteral("Done."));
        break;
    case Ending::Stopped:
        show(202, QStringLiteral("Stopped after %1 of %2 pieces.")
                      .arg(m_piecesDone)
                      .arg(qMax(m_piecesInRun, m_piecesDone)));
        break;
    case Ending::FolderMissing:
        trap.step(204, [&] { m_host.setMousePointer(MousePointer::Default); });
        show(204, QStringLiteral("Folder does not exist. Please select another folder."));
        break;
    case Ending::BadQuality:
        trap.step(205, [&] { m_host.setMousePointer(MousePointer::Default); });
        show(205, QStringLiteral("JPG Quality must be a number from 1 to 100."));
        break;
    case Ending::NoRows:
        show(206, QStringLiteral("Rows must be greater than zero."));
        break;
    case Ending::NoColumns:
        show(208, QStringLiteral("Columns must be greater than zero."));
        break;
    case Ending::NoFiles:
        show(210, QStringLiteral("No files added."));
        break;
    }
}

} // namespace pantilo
