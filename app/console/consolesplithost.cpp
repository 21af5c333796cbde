#include "app/console/consolesplithost.h"

#include "app/console/plainerrors.h"
#include "engine/errors/errorreport.h"
#include "engine/host/yield.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/picturecutter.h"
#include "engine/image/piecegridnotes.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/splitrun.h"

#include <cstdio>
#include <utility>

namespace pantilo {

ConsoleSplitHost::ConsoleSplitHost(QStringList entries, QStringList names, SplitOptions options,
                                   ConsoleReport& report, const PictureCutter& cutter)
    : m_entries(std::move(entries)), m_names(std::move(names)), m_options(std::move(options)),
      m_report(report), m_cutter(cutter)
{
}

void ConsoleSplitHost::yield()
{
    processPendingEvents();
}

void ConsoleSplitHost::entryStarted(int position, const QString&)
{
    tellBlockPieceSizes();
    printPiecePaths(std::exchange(m_piecesBeingTagged, {})); // the picture before has its tags
    m_report.startPicture(position, m_names.value(position - 1));
}

void ConsoleSplitHost::pieceWritten(const WrittenPiece& piece)
{
    m_report.pieceDone();
    if (piece.renamed)
        m_report.pictureRenamed(fileNameOfPath(piece.path));
    if (m_options.losslessJpeg)
        tellLosslessPieces(piece);
    if (m_pathEnd && m_options.copyMetadata)
        m_piecesBeingTagged.append(piece.path); // under its working name until tagged
    else
        printPiecePaths({piece.path});
}

// The paths as their bytes, so that any name reads back the same.
void ConsoleSplitHost::printPiecePaths(const QStringList& paths)
{
    if (!m_pathEnd)
        return;
    for (const QString& path : paths) {
        const QByteArray bytes = nativePath(path);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc(*m_pathEnd, stdout);
    }
    std::fflush(stdout);
}

// What the grid leaves out of the picture, and an overlap out of proportion, each in a line
// before the picture's pieces.
void ConsoleSplitHost::pictureGrid(const PieceGrid& grid, const QSize& pictureSize)
{
    const QString name = m_names.value(m_report.picturePosition() - 1);
    for (const QString& note : {leftOutNote(grid, pictureSize), overlapWarning(grid, pictureSize)})
        if (!note.isEmpty())
            m_report.note(QStringLiteral("pantilo: %1: %2").arg(name, note));
}

void ConsoleSplitHost::blankPieceSkipped(qint64)
{
    ++m_blankPiecesSkipped;
}

// Pictures that are no JPEG files are said once to be cut as usual; the sizes of pieces cut
// from their blocks are gathered for --verbose.
void ConsoleSplitHost::tellLosslessPieces(const WrittenPiece& piece)
{
    if (!piece.fromBlocks) {
        if (!m_reencodingSaid)
            m_report.note(QStringLiteral("pantilo: --lossless cuts JPEG files only: pictures of "
                                         "other formats (the first: %1) are encoded as usual")
                              .arg(m_names.value(m_report.picturePosition() - 1)));
        m_reencodingSaid = true;
        return;
    }
    if (piece.rect.top() == 0 || m_blockPieceWidths.isEmpty())
        m_blockPieceWidths.append(piece.rect.width());
    if (piece.rect.left() == 0)
        m_blockPieceHeights.append(piece.rect.height());
}

void ConsoleSplitHost::tellBlockPieceSizes()
{
    if (m_report.isVerbose() && !m_blockPieceWidths.isEmpty()) {
        const auto list = [](const QList<int>& sides) {
            QStringList texts;
            for (const int side : sides)
                texts << QString::number(side);
            return texts.join(QStringLiteral(", "));
        };
        m_report.note(QStringLiteral("pantilo: %1: cut on its blocks into columns of %2 px and "
                                     "rows of %3 px")
                          .arg(m_names.value(m_report.picturePosition() - 1),
                               list(m_blockPieceWidths), list(m_blockPieceHeights)));
    }
    m_blockPieceWidths.clear();
    m_blockPieceHeights.clear();
}

// A failure in plain words about the picture in hand; where in the run it happened only
// with --verbose.
void ConsoleSplitHost::stepFailed(const StepFailure& failure)
{
    const RuntimeError& error = failure.error;
    const GridCounts grid = m_options.grid.counts.value_or(GridCounts());
    PictureInHand picture{failure.entryPath, m_cutter.pictureSize(), grid.rows, grid.columns,
                          m_options.format};
    // Pieces too large for their format are refused from the header, before the decoding.
    if (error.number() == InvalidCall && !picture.path.isEmpty()) {
        if (const QSize shown = shownPictureSize(picture.path); shown.isValid())
            picture.size = shown;
    }
    if (error.number() == InvalidPicture && !picture.path.isEmpty()) {
        picture.notRegularFile = pathExists(picture.path) && !isExistingFile(picture.path);
        picture.truncated = isTruncatedPicture(picture.path);
    }
    const QString description = error.description().section(QStringLiteral("\r\n"), 0, 0);
    m_report.fail(plainDescription(description, error.number(), error.systemError(), picture),
                  errorReportPlace(splitRunReportContext(), failure.step).trimmed());
}

// A run that is done says so by its exit status; any other ending is a line of its own.
void ConsoleSplitHost::runEnded(const RunEnd& end)
{
    tellBlockPieceSizes();
    printPiecePaths(std::exchange(m_piecesBeingTagged, {}));
    if (m_blankPiecesSkipped > 0)
        m_report.note(QStringLiteral("pantilo: %1 blank piece%2 skipped")
                          .arg(m_blankPiecesSkipped)
                          .arg(m_blankPiecesSkipped == 1 ? QString() : QStringLiteral("s")));
    if (end.how != RunEnding::Done)
        m_report.endRun(runEndingMessage(end).text);
}

} // namespace pantilo
