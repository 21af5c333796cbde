/*
 * Sends queued pieces of a source to the tool's sessions as batches of two commands, the tag copy
 * then the backup delete, keeps each in m_inFlight until its last command is done, and reports
 * every piece through m_tagged. retireFinished reports batches a session finished; rerunUnfinished
 * runs again as processes those with no running session. send, the dispatch calls and waitForAll
 * all end by calling these. Each piece is expected by the leftovers tracker when sent and settled
 * when its batch ends.
 */
#include "engine/tool/tagbatches.h"

#include "engine/tool/pieceleftovers.h"
#include "engine/tool/processwait.h"
#include "engine/tool/toolsessions.h"
#include "engine/tool/toolwaits.h"

#include <algorithm>
#include <utility>

namespace pantilo {

TagBatches::TagBatches(ToolSessions& sessions, PieceLeftovers& leftovers, const ToolWaits& waits,
                       Tagged tagged)
    : m_sessions(sessions), m_leftovers(leftovers), m_waits(waits), m_tagged(std::move(tagged))
{
}

bool TagBatches::firstPieceInFlight() const
{
    return std::any_of(m_inFlight.cbegin(), m_inFlight.cend(),
                       [](const Batch& batch) { return batch.firstPiece; });
}

bool TagBatches::busy(int lane) const
{
    return std::any_of(m_inFlight.cbegin(), m_inFlight.cend(),
                       [lane](const Batch& batch) { return batch.lane == lane; });
}

void TagBatches::send(int lane, const PieceTagCopy& copy, const QStringList& pieces,
                      bool firstPiece)
{
    Batch batch;
    batch.lane = lane;
    batch.source = copy.source;
    batch.firstPiece = firstPiece;
    // The order matters: later code takes commands.first() as the copy and commands.last() as the
    // delete.
    batch.commands << copy.arguments(pieces) << backupDeleteArguments(pieces);
    batch.pieces = pieces;
    for (const QString& piece : pieces) {
        m_leftovers.expect(piece);
        // Stamps taken before the send let tell() see afterward whether the tool changed each
        // piece.
        batch.stamps << FileStamp::of(piece);
    }
    // With no session on the lane the batch is still listed, so rerunUnfinished below runs it as
    // processes.
    if (ExifToolSession* session = m_sessions.lane(lane)) {
        batch.copySerial = session->send(batch.commands.first(), true);
        batch.lastSerial = session->send(batch.commands.last());
    }
    m_inFlight << batch;
    rerunUnfinished();
}

void TagBatches::dispatch(int lane, const PieceTagCopy& copy)
{
    // The queue is emptied in one step and all its pieces go as one batch, never as a first piece.
    if (!m_queued.isEmpty())
        send(lane, copy, std::exchange(m_queued, {}), false);
}

void TagBatches::dispatchIfIdle(const PieceTagCopy& copy)
{
    retireFinished();
    // Nothing is sent when the queue is empty or no lane is idle.
    const int lane =
        m_queued.isEmpty() ? -1 : m_sessions.idleLane([this](int lane) { return busy(lane); });
    if (lane >= 0)
        dispatch(lane, copy);
}

void TagBatches::dispatchAll(const PieceTagCopy& copy)
{
    if (m_queued.isEmpty())
        return;
    const int lane = m_sessions.idleLane([this](int lane) { return busy(lane); });
    // When no lane is idle the queue still goes: on lane 0 while sessions are usable, else on lane
    // -1.
    dispatch(lane >= 0 ? lane : (m_sessions.usable() ? 0 : -1), copy);
}

void TagBatches::waitForAll()
{
    while (!m_inFlight.isEmpty()) {
        // A copy, not a reference: retireFinished and rerunUnfinished remove entries from
        // m_inFlight.
        const Batch batch = m_inFlight.first();
        if (ExifToolSession* session = m_sessions.lane(batch.lane)) {
            CommandWait wait = m_waits.make(true, batch.commands.first());
            try {
                session->wait(batch.lastSerial, wait);
            } catch (...) {
                retireFinished();
                throw;
            }
            if (wait.timedOut()) // the session was ended: the batch is not given again
                m_sessions.tookTooLong(batch.source);
        }
        retireFinished();
        // A timed-out batch's session was ended, so it is picked up here and, its source now too
        // slow, reported as TimedOutResult without running.
        rerunUnfinished();
    }
}

bool TagBatches::done(const Batch& batch) const
{
    ExifToolSession* session = m_sessions.lane(batch.lane);
    // A batch whose lane has no session is never done.
    return session && session->isDone(batch.lastSerial);
}

void TagBatches::retireFinished()
{
    for (qsizetype i = 0; i < m_inFlight.size();) {
        if (!done(m_inFlight[i])) {
            ++i;
            continue;
        }
        // takeAt shrinks the list, so i is not advanced.
        const Batch batch = m_inFlight.takeAt(i);
        for (const QString& piece : batch.pieces)
            m_leftovers.settled(piece);
        // A batch a session finished reports result 0; whether each piece was written comes from
        // its stamp.
        tell(batch, CopyReport{0, m_sessions.lane(batch.lane)->takeOutput(batch.copySerial)});
    }
}

void TagBatches::tell(const Batch& batch, const CopyReport& report, bool stopped) const
{
    for (qsizetype i = 0; i < batch.pieces.size(); ++i) {
        const QString& piece = batch.pieces[i];
        if (stopped) {
            // A stopped batch reports every piece with no reason and the stopped flag, without
            // checking stamps.
            m_tagged(piece, QString(), true);
            continue;
        }
        const bool written = FileStamp::of(piece) != batch.stamps[i];
        m_tagged(piece, copyFailureReason(report, piece, written, !batch.firstPiece), false);
    }
}

// A batch with no session to carry it (it died in the middle, or none could start) goes
// again as processes.
void TagBatches::rerunUnfinished()
{
    for (qsizetype i = 0; i < m_inFlight.size();) {
        const ExifToolSession* session = m_sessions.lane(m_inFlight[i].lane);
        if (done(m_inFlight[i]) || (session && session->running())) {
            ++i;
            continue;
        }
        m_sessions.giveUp();
        const Batch batch = m_inFlight[i];
        for (const QString& piece : batch.pieces) // what the dying session left half-written
            PieceLeftovers::removeBeside(piece);
        const CopyReport report = rerun(batch);
        m_inFlight.removeAt(i);
        tell(batch, report, endedByStopRequest(report.result));
    }
}

// The batch's two commands, each a process of its own; a batch from a source that took the
// tool too long is not given to it again. What the copy did.
CopyReport TagBatches::rerun(const Batch& batch)
{
    // Starts as TimedOutResult so that a source already too slow reports it with no process run.
    CopyReport report{TimedOutResult, {}};
    // Starts true: a batch that is not run leaves no backups to remove.
    bool deleted = true;
    if (!m_sessions.tooSlow(batch.source)) {
        CommandWait copyWait = m_waits.make(true, batch.commands.first());
        report.result = m_sessions.runProcess(batch.commands.first(), copyWait, &report.output);
        // Marks the source so that its later batches are not run.
        if (report.result == TimedOutResult)
            m_sessions.tookTooLong(batch.source);
        CommandWait deleteWait = m_waits.make(true, batch.commands.last());
        const qint32 result = m_sessions.runProcess(batch.commands.last(), deleteWait);
        // A delete that was stopped or timed out may leave backups; they are removed below.
        deleted = !endedByStopRequest(result) && result != TimedOutResult;
    }
    for (const QString& piece : batch.pieces) {
        if (!deleted) // the backups a stopped delete left
            PieceLeftovers::removeBeside(piece);
        m_leftovers.settled(piece);
    }
    return report;
}

} // namespace pantilo
