#include "engine/split/splitrun.h"

#include "engine/errors/conversions.h"
#include "engine/platform/pathroutines.h"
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
    StepTrap trap(m_dialogs, formContext(QStringLiteral("PushButton2_Click")));
    const Ending ending = checkOptionsAndRun(trap);
    showEnding(trap, ending);
}

SplitRun::Ending SplitRun::checkOptionsAndRun(StepTrap& trap)
{
    if (m_host.entryCount() == 0) // 106
        return Ending::NoFiles;
    bool passed = true;
    trap.step(108, [&] { passed = toDoubleStrict(m_host.columnsText()) > 0; });
    if (!passed)
        return Ending::NoColumns;
    trap.step(110, [&] { passed = toDoubleStrict(m_host.rowsText()) > 0; });
    if (!passed)
        return Ending::NoRows;
    trap.step(112, [&] { m_host.setMousePointer(HourglassPointer); });
    trap.step(114, [&] { m_cutter.setRows(roundToInt16(leadingNumberValue(m_host.rowsText()))); });
    trap.step(116,
              [&] { m_cutter.setColumns(roundToInt16(leadingNumberValue(m_host.columnsText()))); });
    trap.step(118, [&] { m_host.progressBar().setMaximum(m_host.entryCount()); });
    trap.step(124, [&] { passed = isFolderPath(m_host.outputFolderText()) == true; });
    if (!passed)
        return Ending::FolderMissing;

    placeTool(trap);
    const int entryCount = m_host.entryCount(); // 132: counted once
    for (int position = 1; position <= entryCount; ++position)
        splitEntry(trap, position);
    finishRun(trap);
    return Ending::Done;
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
    // An entry that cannot be decoded is skipped after its report: cutting the previous
    // picture under this entry's names would write wrong pieces.
    if (!trap.step(150, [&] { m_cutter.loadPicture(entryPath); }))
        return;
    trap.step(156, [&] {
        m_lastCellIndex = roundToInt32(
            leadingNumberValue(m_host.columnsText()) * leadingNumberValue(m_host.rowsText()) - 1);
    });
    for (qint64 index = 0; index <= m_lastCellIndex; ++index) { // 158
        writePiece(trap, int(index), entryPath);
        // A streamed file that broke off after its check has been reported once; its
        // remaining cells cannot be cut.
        if (m_cutter.pictureFailed())
            return;
    }
}

void SplitRun::writePiece(StepTrap& trap, int index, const QString& entryPath)
{
    m_host.yield(); // 160
    const bool named = trap.step(162, [&] {
        if (m_nameParts.isEmpty())
            throw RuntimeError(9, QStringLiteral("Subscript out of range"));
        m_pieceBase = pieceBase(m_host.outputFolderText(), m_nameParts.first(), index + 1);
    });
    if (!named) // no name for the piece: nothing to write or tag
        return;
    if (m_host.saveAsBmp()) {                 // 164
        m_extension = QStringLiteral(".bmp"); // 166
        trap.step(168, [&] {
            m_cutter.writeCell(index, m_pieceBase + m_extension, PieceFormat::Bmp, 0);
        });
    } else if (m_host.saveAsPng()) {
        m_extension = QStringLiteral(".png");
        trap.step(168, [&] {
            m_cutter.writeCell(index, m_pieceBase + m_extension, PieceFormat::Png, 0);
        });
    } else {
        m_extension = QStringLiteral(".jpg"); // 170
        trap.step(172, [&] {
            const quint8 quality = roundToByte(roundToInt16(toDoubleStrict(m_host.qualityText())));
            m_cutter.writeCell(index, m_pieceBase + m_extension, PieceFormat::Jpeg, quality);
        });
    }
    copyMetadata(trap, entryPath, m_pieceBase + m_extension);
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
    m_tool.finish();
    trap.step(190, [&] {
        if (m_toolUsable)
            deleteFileQuiet(m_toolPath, [this] { m_host.yield(); });
    });
    trap.step(194, [&] { m_host.setMousePointer(DefaultPointer); });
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
    case Ending::FolderMissing:
        trap.step(204, [&] { m_host.setMousePointer(DefaultPointer); });
        show(204, QStringLiteral("Folder does not exist. Please select another folder."));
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
