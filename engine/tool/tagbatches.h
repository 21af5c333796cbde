#pragma once

#include "engine/tool/firstpiece.h"
#include "engine/tool/tagfailures.h"
#include "engine/tool/toolcommand.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace pantilo {

class PieceLeftovers;
class ToolSessions;
class ToolWaits;

// The tag copies handed to the tool together: pieces queued, then sent as one batch (one tag
// copy for them all, the source read once for many pieces, and one backup delete) to an idle
// session while the run goes on cutting. A batch whose session dies goes again as processes:
// copying the same tags again gives the same tags.
class TagBatches {
public:
    // Told of each piece of a batch the tool is through with: the reason it is left without
    // its tags (see copyFailureReason), empty when it has them; stopped when a request to
    // stop now ended the copy or kept it from starting (the piece's tags never arrived).
    using Tagged = std::function<void(const QString& piece, const QString& failure, bool stopped)>;

    TagBatches(ToolSessions& sessions, PieceLeftovers& leftovers, const ToolWaits& waits,
               Tagged tagged);

    void queue(const QString& piece) { m_queued << piece; }
    bool idle() const { return m_queued.isEmpty() && m_inFlight.isEmpty(); }
    // Whether a first piece sent ahead is still with the tool.
    bool firstPieceInFlight() const;

    // Hands one batch to the session of the lane (to processes when it has none).
    void send(int lane, const PieceTagCopy& copy, const QStringList& pieces, bool firstPiece);
    // The queued pieces as one batch, when a session is idle.
    void dispatchIfIdle(const PieceTagCopy& copy);
    // The queued pieces as one batch, idle session or not.
    void dispatchAll(const PieceTagCopy& copy);
    // Waits until every batch sent is through.
    void waitForAll();
    // Forgets the batches the tool is through with.
    void retireFinished();

private:
    struct Batch {
        int lane = 0;       // the session that carries it: 0 the run's own, 1 the second
        QString source;     // as the tool is given it
        int copySerial = 0; // of its tag copy, whose output is kept
        int lastSerial = 0;
        bool firstPiece = false; // the first piece of a source, sent ahead
        QList<QStringList> commands;
        QStringList pieces;
        QList<FileStamp> stamps; // of the pieces before the copy
    };

    bool busy(int lane) const;
    bool done(const Batch& batch) const;
    void dispatch(int lane, const PieceTagCopy& copy);
    void rerunUnfinished();
    CopyReport rerun(const Batch& batch);
    void tell(const Batch& batch, const CopyReport& report, bool stopped = false) const;

    ToolSessions& m_sessions;
    PieceLeftovers& m_leftovers;
    const ToolWaits& m_waits;
    QStringList m_queued;    // pieces whose copy waits for the next batch
    QList<Batch> m_inFlight; // batches handed to a session, oldest first
    Tagged m_tagged;
};

} // namespace pantilo
