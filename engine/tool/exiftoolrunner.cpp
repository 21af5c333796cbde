#include "engine/tool/exiftoolrunner.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/runlock.h"

#include <exception>
#include <optional>
#include <utility>

namespace pantilo {

ExifToolRunner::ExifToolRunner(Yield yield) : m_yield(std::move(yield)) {}

ExifToolRunner::~ExifToolRunner()
{
    if (!m_run)
        return;
    // Destroyed in the middle of a run (the program ends): the queued pieces still get their
    // tags, without yielding to a window that is gone or touching its bar.
    const QuietWaits silent(m_run->waits(), QuietWaits::Silent);
    try {
        m_run->complete();
    } catch (...) {
        m_run->abandon();
    }
}

void ExifToolRunner::beginRun(const QString& program)
{
    finish();
    m_run = std::make_unique<TaggingRun>(program, m_options, m_yield);
}

QString ExifToolRunner::writingPath(const QString& path)
{
    return m_run ? m_run->writingPath(path) : path;
}

void ExifToolRunner::beginSource(const QString& source, const QByteArray& standIn)
{
    if (m_run)
        m_run->beginSource(source, standIn);
}

// Outside a run there is no tool to run.
qint32 ExifToolRunner::tagPiece(const QString& piece, const TagProgress& progress)
{
    return m_run ? m_run->tagPiece(piece, progress) : 0;
}

qint32 ExifToolRunner::settlePiece(const QString& piece)
{
    return m_run ? m_run->settlePiece(piece) : 0;
}

void ExifToolRunner::endSource()
{
    if (m_run)
        m_run->endSource();
}

QList<TagFailure> ExifToolRunner::takeFailures()
{
    return m_run ? m_run->takeFailures() : QList<TagFailure>();
}

void ExifToolRunner::finish()
{
    if (!m_run) {
        RunLock::releaseAll();
        return;
    }
    {
        // Called while an error is handled, the window is gone: yielding would raise it again.
        std::optional<QuietWaits> silent;
        if (std::current_exception())
            silent.emplace(m_run->waits(), QuietWaits::Silent);
        try {
            m_run->complete();
        } catch (const RuntimeError&) {
            // Nothing can show it at this point of the run; the work itself was carried out.
            const QuietWaits silentNow(m_run->waits(), QuietWaits::Silent);
            m_run->complete();
        }
    }
    m_run.reset();
    // Its pieces are named or gone: no working file of the run is left to vouch for.
    RunLock::releaseAll();
}

qint64 ExifToolRunner::sessionProcessId() const
{
    return m_run ? m_run->sessionProcessId() : 0;
}

} // namespace pantilo
