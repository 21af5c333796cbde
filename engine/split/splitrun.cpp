#include "engine/split/splitrun.h"

#include "engine/image/decode/decodingstopped.h"
#include "engine/image/slides/slidepicture.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"
#include "engine/platform/stopnow.h"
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

// The step whose report a piece's write raises: 168 for BMP and PNG pieces, 172 for JPEG.
int writeStep(PieceFormat format)
{
    return format == PieceFormat::Jpeg ? 172 : 168;
}

// An unreadable entry's report names the file, so that the user knows which of many
// entries failed.
void checkEntryFile(const QString& entryPath)
{
    try {
        checkRegularFile(entryPath);
    } catch (const RuntimeError& error) {
        throw error.aboutFile(entryPath);
    }
}

} // namespace

QString splitRunReportContext()
{
    return mainWindowContext(QStringLiteral("PushButton2_Click"));
}

SplitRun::SplitRun(SplitHost& host, PictureCutter& cutter, PieceTagger& tagger)
    : m_host(host), m_cutter(cutter), m_tagger(tagger)
{
}

void SplitRun::start()
{
    if (m_run) // 100
        return;
    m_run = std::make_unique<SplitRunState>(); // 102
    m_stoppedEarly = false;
    // Dropped however the run ends, also when the window closes in the middle of it.
    const QScopeGuard endRun([this] { // 212
        m_stoppedEarly = m_run->stopped;
        m_run.reset();
    });
    StepTrap trap([this](const RuntimeError& error, int step) {
        m_host.stepFailed(StepFailure{step, error, m_run->entryPath});
    });
    const RunEnding ending = checkOptionsAndRun(trap);
    showEnding(trap, ending);
}

void SplitRun::requestStop()
{
    if (m_run)
        m_run->stopRequested = true;
}

RunEnding SplitRun::checkOptionsAndRun(StepTrap& trap)
{
    if (m_host.entryCount() == 0) // 106
        return RunEnding::NoFiles;
    const SplitOptions options = m_host.options();
    if (const std::optional<RunEnding> refused =
            endingOfGridRefusal(options.grid.refusal)) // 108, 110
        return *refused;
    bool passed = true;
    trap.step(112, [&] { m_host.setMousePointer(MousePointer::Hourglass); });
    setCutterGrid(trap, options.grid);
    shapeCutterGrid(trap, options);
    trap.step(118, [&] { m_host.runStarted(m_host.entryCount()); });
    trap.step(124, [&] { passed = isFolderPath(options.outputFolder) == true; });
    if (!passed)
        return RunEnding::FolderMissing;
    // A quality that no piece could be written at would fail every piece of the run.
    if (options.format == PieceFormat::Jpeg && !options.quality.isValid())
        return RunEnding::BadQuality;

    if (options.copyMetadata)
        placeTool(trap);
    if (m_run->toolUsable) {
        m_tagger.leaveOutLocation(options.leaveOutLocation);
        m_tagger.beginRun(m_run->toolPath);
    }
    m_run->entryCount = m_host.entryCount(); // 132: counted once
    for (int position = 1; position <= m_run->entryCount && !m_run->stopped; ++position)
        runEntry(trap, position);
    trap.endGroup();
    finishRun(trap);
    return m_run->stopped ? RunEnding::Stopped : RunEnding::Done;
}

// Rows and columns go to the cutter one by one, as they always did (a count that fails
// leaves the one before); a piece size and the overlap go whole, checked already.
void SplitRun::setCutterGrid(StepTrap& trap, const GridOptions& grid)
{
    if (grid.byPieceSize) {
        trap.step(114, [&] {
            if (!grid.tileGrid)
                throw RuntimeError(InvalidPropertyValue);
            m_cutter.setGrid(*grid.tileGrid);
        });
        return;
    }
    trap.step(114, [&] { m_cutter.setRows(grid.rows.value()); });
    trap.step(116, [&] { m_cutter.setColumns(grid.columns.value()); });
    trap.step(116, [&] { m_cutter.setGrid(m_cutter.grid().withOverlap(grid.overlap)); });
}

// The grid's edge, margin and spacing, and what the cutter does with padded and blank pieces;
// set on every run, so that a run keeps nothing of the one before.
void SplitRun::shapeCutterGrid(StepTrap& trap, const SplitOptions& options)
{
    trap.step(116, [&] { m_cutter.setGrid(options.shapedGrid(m_cutter.grid())); });
    m_cutter.setPadBackground(options.padBackground);
    m_cutter.setBlankSkip(options.blankTolerance);
}

void SplitRun::placeTool(StepTrap& trap)
{
    SplitRunState& run = *m_run;
    QByteArray toolImage; // held only while the tool is placed
    trap.step(126, [&] { run.toolPath = toolPath(); });
    trap.step(128, [&] { toolImage = loadToolImage(); });
    trap.step(130, [&] {
        // Someone else could have written what stands there: never run it.
        if (placeToolFile(run.toolPath, toolImage, [this] { m_host.yield(); })
            != ToolFileState::Trusted)
            throw untrustedTool(run.toolPath);
        run.toolUsable = true;
    });
}

// One entry of the list: split, its tagging seen through, each failure told once.
void SplitRun::runEntry(StepTrap& trap, int position)
{
    m_run->stemsOfEarlierEntries.unite(m_run->stemsOfThisEntry);
    m_run->stemsOfThisEntry.clear();
    trap.startGroup(); // one report per entry for each step and error
    m_run->outputs = EntryOutputs();
    m_run->tagFailureReported = false;
    const qint64 piecesBefore = m_run->piecesDone;
    try {
        splitEntry(trap, position);
    } catch (const DecodingStopped&) {
        stopWhileDecoding(trap, m_run->piecesDone - piecesBefore, position);
    }
    endEntryTagging(trap);
    // The record of the cut once every piece has its name.
    const SplitOptions options = m_host.options();
    if (options.writeManifest)
        trap.step(writeStep(m_run->outputs.format), [&] {
            m_run->outputs.writeManifest(options.outputFolder, m_run->entryPath,
                                         m_run->lossless.get());
        });
    m_run->lossless.reset();        // its blocks
    m_run->stemClaims.releaseAll(); // its pieces are in the folder, named or being tagged
}

void SplitRun::splitEntry(StepTrap& trap, int position)
{
    m_host.yield(); // 134
    // A stop that came between entries is counted as one that came while the picture was
    // loaded: with the grid of the fields.
    if (m_run->stopRequested || stopNowRequested()) {
        stopWhileDecoding(trap, 0, position);
        return;
    }
    QString entryPath;
    trap.step(138, [&] { entryPath = m_host.entryPath(position); });
    m_run->entryPath = entryPath;
    trap.step(140, [&] { m_host.entryStarted(position, entryPath); }); // 136, 140: the bar
    m_host.yield();                                                    // 142
    const QStringList pathParts = entryPath.split(pathSeparator());    // 144
    if (pathParts.size() >= 2) {                                       // 146
        m_run->nameParts = nameParts(pathParts.last());                // 148
        m_run->outputs.source = SourceName::of(pathParts.last());
    }
    // Only a regular file is read as a picture, by the tag work as by the decoder: a named
    // pipe or a device named like a picture is reported at once, as the decoder would.
    if (!trap.step(150, [&] { checkEntryFile(entryPath); }))
        return;
    const bool loaded = cutsFromBlocks(m_host.options(), entryPath) ? loadBlocks(trap, entryPath)
                                                                    : loadPicture(trap, entryPath);
    if (loaded && nameEntryPieces(trap))
        writePieces(trap, position);
}

// The names of the entry's pieces, once its picture is known; refused before the first
// piece when two of them would share a name.
bool SplitRun::nameEntryPieces(StepTrap& trap)
{
    EntryOutputs& outputs = m_run->outputs;
    const LosslessEntry* const blocks = m_run->lossless.get();
    const SplitOptions options = m_host.options();
    outputs.fromBlocks = blocks != nullptr;
    outputs.blockPieces = blocks ? blocks->pieceCount() : 0;
    outputs.format = blocks ? PieceFormat::Jpeg : options.format;
    QSize pictureSize = m_cutter.pictureSize();
    if (blocks) // the last piece reaches the picture's right and bottom edges
        pictureSize = QSize(blocks->pieceRect(m_run->lastCellIndex).right() + 1,
                            blocks->pieceRect(m_run->lastCellIndex).bottom() + 1);
    return trap.step(162, [&] {
        try {
            outputs.nameWith(options, m_cutter.grid(), pictureSize, m_run->entryPath);
        } catch (const RuntimeError& error) {
            throw error.aboutFile(m_run->entryPath);
        }
    });
}

// True when the entry's picture is decoded and its grid has pieces to write.
bool SplitRun::loadPicture(StepTrap& trap, const QString& entryPath)
{
    // Pieces that the header alone shows cannot be written are refused before the decoding.
    const SplitOptions options = m_host.options();
    if (!options.slides && !trap.step(writeStep(options.format), [&] {
            m_cutter.checkPiecesWritable(entryPath, options.format);
        }))
        return false;
    // The tool gets ready for the tags while the picture is decoded; what a wait for it raises
    // is reported at the tag copy's step, where the wait used to be.
    if (m_run->toolUsable)
        trap.step(176, [&] { m_tagger.beginSource(entryPath, jpegStandIn(false)); });
    // An entry that cannot be decoded is skipped after its report: cutting the previous
    // picture under this entry's names would write wrong pieces.
    if (!trap.step(150, [&] {
            try {
                loadCutterPicture(entryPath);
            } catch (const RuntimeError& error) {
                throw error.aboutFile(entryPath);
            } catch (const std::bad_alloc&) {
                throw RuntimeError(OutOfMemory).aboutFile(entryPath);
            }
        }))
        return false;
    trap.step(156, [&] { m_run->lastCellIndex = lastPieceOfEntry(); });
    m_host.pictureGrid(m_cutter.grid(), m_cutter.pictureSize());
    if (m_run->lastCellIndex >= 0 && !cellsHavePixels(trap))
        return false;
    if (m_run->toolUsable) {
        trap.step(176, [&] {
            const QByteArray standIn = jpegStandIn(true);
            if (!standIn.isEmpty()) // a stand-in closer to the pieces, now that they are known
                m_tagger.beginSource(entryPath, standIn);
        });
    }
    return true;
}

// Slides take the picture scaled and cut to their total size, decoded no larger than they need.
void SplitRun::loadCutterPicture(const QString& entryPath)
{
    const std::optional<SlideFit> slides = m_host.options().slides;
    if (!slides) {
        m_cutter.loadPicture(entryPath);
        return;
    }
    const SlidePicture fitted = decodeForSlides(entryPath, *slides);
    m_cutter.setPicture(fitted.picture, fitted.iccProfile);
}

// A JPEG entry cut from its compressed blocks. Its pieces open with segments of their own
// (the source's profile, its orientation), so no stand-in is tagged ahead: the first piece's
// tags are put on the others.
bool SplitRun::loadBlocks(StepTrap& trap, const QString& entryPath)
{
    if (m_run->toolUsable)
        trap.step(176, [&] { m_tagger.beginSource(entryPath, QByteArray()); });
    if (!trap.step(150, [&] {
            try {
                m_run->lossless = std::make_unique<LosslessEntry>(entryPath, m_cutter.grid());
            } catch (const RuntimeError& error) {
                throw error.aboutFile(entryPath);
            } catch (const std::bad_alloc&) {
                throw RuntimeError(OutOfMemory).aboutFile(entryPath);
            }
        }))
        return false;
    trap.step(156, [&] { m_run->lastCellIndex = m_run->lossless->lastPieceIndex(); });
    return true;
}

void SplitRun::writePieces(StepTrap& trap, int position)
{
    for (qint64 index = 0; index <= m_run->lastCellIndex; ++index) { // 158
        if (stopBeforePiece(index, position))
            return;
        if (writePiece(trap, int(index)))
            m_run->stemsOfThisEntry.insert(m_run->piece.stem);
        ++m_run->piecesDone;
        // A streamed file that broke off after its check has been reported once; its
        // remaining cells cannot be cut.
        if (!m_run->lossless && m_cutter.pictureFailed())
            return;
    }
}

// Step 156: the index of the entry's last piece. Pieces of a size count those of the
// picture loaded (the one before while the entry's is still being decoded).
qint32 SplitRun::lastPieceOfEntry() const
{
    return m_host.options().grid.lastPieceIndex(m_cutter.grid(), m_cutter.pictureSize());
}

// A grid finer than the picture (1000 columns on 600 pixels) has no cell to write: it is
// reported once, at the write step as every cell would be, and the entry's pieces skipped.
bool SplitRun::cellsHavePixels(StepTrap& trap)
{
    return trap.step(writeStep(m_host.options().format),
                     [&] { m_cutter.cellRect(0, m_cutter.pictureSize()); });
}

bool SplitRun::stopBeforePiece(qint64 index, int position)
{
    SplitRunState& run = *m_run;
    // A signal or the window asks everything at once to stop now; Esc asks the run alone.
    if (!run.stopRequested && !stopNowRequested())
        return false;
    run.stopped = true;
    // The later entries counted with this entry's grid, as the run would have cut them.
    const qint64 cellsPerEntry = qint64(run.lastCellIndex) + 1;
    run.piecesInRun =
        run.piecesDone + (cellsPerEntry - index) + (run.entryCount - position) * cellsPerEntry;
    return true;
}

// The decoder gave up on the entry's picture at a stop request, before piece index of the
// entry (0: while the picture was loaded, before its grid was counted).
void SplitRun::stopWhileDecoding(StepTrap& trap, qint64 index, int position)
{
    if (index == 0)
        trap.step(156, [&] { m_run->lastCellIndex = lastPieceOfEntry(); });
    m_run->stopRequested = true;
    stopBeforePiece(index, position);
}

// True when the piece file was written.
bool SplitRun::writePiece(StepTrap& trap, int index)
{
    PieceTarget& piece = m_run->piece;
    m_host.yield();                                // 160
    const SplitOptions options = m_host.options(); // as they stand after the yield
    EntryOutputs& outputs = m_run->outputs;
    const bool named = trap.step(162, [&] {
        if (m_run->nameParts.isEmpty())
            throw RuntimeError(SubscriptOutOfRange);
        const QString folder = options.outputFolder;
        const SourceName source = unclaimedSourceName(
            folder, outputs.source, outputs.naming, m_run->stemsOfEarlierEntries,
            keptFiles(options, outputs.naming.pieceCount(), m_run->stemsOfThisEntry,
                      m_run->stemClaims));
        piece.stem = entryStem(folder, outputs.naming, source);
        piece.renamed = source.copy != outputs.source.copy;
        piece.base = outputs.pieceBase(folder, source, index);
        outputs.namedAs = source;
    });
    if (!named) // no name for the piece: nothing to write or tag
        return false;
    LosslessEntry* const blocks = m_run->lossless.get();
    const PieceFormat format = blocks ? PieceFormat::Jpeg : options.format; // 164
    piece.extension = pieceExtension(format);                               // 166, 170
    bool blank = false; // a blank piece is not written when the options skip them
    const bool written = trap.step(writeStep(format), [&] {
        if (blocks)
            return blocks->writePiece(index, writingPath(piece.path()));
        const quint8 quality = format == PieceFormat::Jpeg ? options.quality.value() : quint8(0);
        blank = !m_cutter.writeCell(index, writingPath(piece.path()), format, quality);
    });
    if (written && blank)
        m_host.blankPieceSkipped(index);
    // The tool must never run on a path the run did not write: there may stand a folder of
    // the user's whose pictures the tool would rewrite.
    if (!written || blank)
        return false;
    const QRect place = blocks ? blocks->pieceRect(index)
                               : m_cutter.grid().pieceRect(index, m_cutter.pictureSize());
    m_host.pieceWritten(WrittenPiece{piece.path(), index, place, piece.renamed, blocks != nullptr});
    trap.step(writeStep(format), [&] { outputs.pieceWritten(index, place, piece.path()); });
    tagPiece(trap, piece.path());
    return true;
}

// A picture of one pixel that opens as the entry's JPEG pieces will, for the tagger to tag
// ahead while the picture is decoded and cut: before the picture is loaded, as a colour
// picture's pieces open; then as its own pieces will. Empty when the pieces are no JPEG.
QByteArray SplitRun::jpegStandIn(bool pictureLoaded) const
{
    const SplitOptions options = m_host.options();
    if (options.format != PieceFormat::Jpeg || !options.quality.isValid())
        return {};
    const quint8 quality = options.quality.value();
    return pictureLoaded ? m_cutter.jpegStandIn(quality) : PictureCutter::plainJpegStandIn(quality);
}

// Where the piece is written: under a working name of the tagger's when it tags the piece
// there. The first piece into a folder clears it of what ended runs left (a run killed in the
// middle leaves its working files and its claims on names).
QString SplitRun::writingPath(const QString& piecePath)
{
    const QString folder = folderOfPath(piecePath);
    if (!m_run->foldersCleared.contains(folder)) {
        m_run->foldersCleared.insert(folder);
        removeLeftoversOfEndedRuns(folder);
    }
    return m_run->toolUsable ? m_tagger.writingPath(piecePath) : piecePath;
}

// The tag copy is waited for at step 176 (it used to be built at 174), the backup cleared at
// step 182 (built at 180).
void SplitRun::tagPiece(StepTrap& trap, const QString& piecePath)
{
    if (!m_run->toolUsable)
        return;
    trap.step(176, [&] {
        ProgressBar& bar = m_host.progressBar();
        m_tagger.tagPiece(piecePath,
                          TagProgress{&bar, bar.text(), bar.value(), m_host.entryCount()});
    });
    trap.step(182, [&] { m_tagger.settlePiece(piecePath); });
    reportTagFailures(trap);
}

// Every piece of the entry gets its tags and its name before the next entry begins, so that
// a failed copy is told with the entry it belongs to.
void SplitRun::endEntryTagging(StepTrap& trap)
{
    if (!m_run->toolUsable)
        return;
    trap.step(176, [&] { m_tagger.endSource(); });
    reportTagFailures(trap);
}

// A copy that left pieces without their tags is reported once per entry, at the copy's step.
void SplitRun::reportTagFailures(StepTrap& trap)
{
    const QList<TagFailure> failures = m_tagger.takeFailures();
    if (failures.isEmpty() || m_run->tagFailureReported)
        return;
    m_run->tagFailureReported = true;
    const TagFailure& first = failures.first();
    trap.step(176, [&] {
        throw RuntimeError(PathFileAccessError, metadataNotCopied(first.reason))
            .aboutFile(first.source);
    });
}

void SplitRun::finishRun(StepTrap& trap)
{
    m_cutter.releasePendingPieces(); // a stopped run leaves no piece written ahead
    m_tagger.finish();
    trap.step(190, [&] {
        if (m_run->toolUsable)
            deleteFileQuiet(m_run->toolPath, [this] { m_host.yield(); });
    });
    trap.step(194, [&] { m_host.setMousePointer(MousePointer::Default); });
    // 192, 196: the bar is set back when the run's end is told
}

// The closing message is the report's to show, at its step.
void SplitRun::showEnding(StepTrap& trap, RunEnding ending)
{
    const RunEnd end{ending, m_run->piecesDone, m_run->piecesInRun};
    const RunEndingMessage message = runEndingMessage(end);
    if (message.resetsPointer)
        trap.step(message.step, [&] { m_host.setMousePointer(MousePointer::Default); });
    trap.step(message.step, [&] { m_host.runEnded(end); });
}

} // namespace pantilo
