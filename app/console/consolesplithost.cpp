#include "app/console/consolesplithost.h"

#include "app/console/plainerrors.h"
#include "engine/errors/errorreport.h"
#include "engine/host/yield.h"
#include "engine/image/picturecutter.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/splitrun.h"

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
    m_report.startPicture(position, m_names.value(position - 1));
}

void ConsoleSplitHost::pieceWritten(const WrittenPiece&)
{
    m_report.pieceDone();
}

// A failure in plain words about the picture in hand; where in the run it happened only
// with --verbose.
void ConsoleSplitHost::stepFailed(const StepFailure& failure)
{
    const RuntimeError& error = failure.error;
    const GridCounts grid = m_options.grid.counts.value_or(GridCounts());
    PictureInHand picture{failure.entryPath, m_cutter.pictureSize(), grid.rows, grid.columns,
                          m_options.format};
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
    if (end.how != RunEnding::Done)
        m_report.endRun(runEndingMessage(end).text);
}

} // namespace pantilo
