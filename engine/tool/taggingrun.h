#pragma once

#include "engine/host/yield.h"
#include "engine/tool/firstpiece.h"
#include "engine/tool/pieceleftovers.h"
#include "engine/tool/piecetagger.h"
#include "engine/tool/sourcealiases.h"
#include "engine/tool/sourcetagging.h"
#include "engine/tool/sourcetrim.h"
#include "engine/tool/tagbatches.h"
#include "engine/tool/toolsessions.h"
#include "engine/tool/toolwaits.h"
#include "engine/tool/workingnames.h"

#include <QSet>

#include <optional>
#include <utility>

namespace pantilo {

// The switches that tests and benchmarks turn off to measure against; all on in the program.
struct TaggingOptions {
    bool sessionAllowed = true;             // off: one process per command
    bool batching = true;                   // off: each piece its own two commands (SourceTagging)
    bool copyingHeaders = true;             // off: batches, but no piece takes another's segments
    bool leavingOutWholePictureTags = true; // off: every tag copied (PieceTagCopy)
    bool leavingOutLocation = false;        // on: the pieces get no location (the user's choice)
    CommandTimeLimit timeLimit;             // of each command
};

// The tagging of one split run, from the tool's placing to the run's end: its tool sessions,
// the current source and what is known of its pieces, its batches, what its commands may
// leave beside pieces, the working names its pieces are tagged under, and the copies that
// failed. Made when the run begins, so that nothing is carried to the next.
class TaggingRun {
public:
    TaggingRun(const QString& program, const TaggingOptions& options, Yield yield);

    QString writingPath(const QString& path) { return m_names.make(path); }
    void beginSource(const QString& source, const QByteArray& standIn);
    qint32 tagPiece(const QString& piece, const TagProgress& progress);
    qint32 settlePiece(const QString& piece);
    // Waits until every piece so far has its tags and its name.
    void endSource() { settle(); }
    QList<TagFailure> takeFailures() { return std::exchange(m_failures, {}); }
    // Carries out what is queued, ends the sessions and removes what an interrupted command
    // left beside its piece.
    void complete();
    // Ends the sessions and removes the leftovers without carrying out what is queued; the
    // pieces not yet named go too.
    void abandon();

    ToolWaits& waits() { return m_waits; }
    qint64 sessionProcessId() const { return m_sessions.processId(); }

private:
    qint32 execute(const QStringList& arguments, bool withProgress, QByteArray* output = nullptr);
    void pieceTagged(const QString& piece, const QString& failure, bool stopped);
    qint32 deleteBackup(const QString& piece);
    void name(const QString& piece);
    void fail(const QString& piece, const QString& reason);
    bool sameSource(const QString& source) const;
    void beginSourceTagging(const QString& source);
    void tagAhead(const QByteArray& standIn);
    bool alreadyAhead(const QString& source, const QByteArray& standIn) const;
    bool copiedHeader(const QString& source, const QString& piece);
    bool awaitFirstPiece(const QString& source, const QString& piece);
    bool canQueue(const QString& source, const QString& piece) const;
    bool canSendAhead(const QString& source, const QString& piece);
    void sendAhead(const QString& source, const QString& piece);
    qint32 copyAlone(const QString& source, const QString& piece);
    void takeFirstPieceResult();
    void tagOneByOne(const QStringList& pieces);
    bool leftUntagged(const QString& source, const QString& piece);
    void settle();

    TaggingOptions m_options;
    ToolWaits m_waits;
    ToolSessions m_sessions;
    PieceLeftovers m_leftovers;
    TagBatches m_batches;
    SourceAliases m_aliases;
    TrimmedSources m_trimmed;
    StandIns m_standIns;
    QString m_nextSource;                  // as the tool is given it; begun at its first copy
    std::optional<SourceTagging> m_source; // the source whose pieces are being tagged
    QSet<QString> m_settledByTagger;       // pieces whose backup a batch deletes, or that have none
    WorkingNames m_names;
    QString m_entry;               // the source as the run gave it, for its failures
    QSet<QString> m_standInPaths;  // stand-ins are no pieces: nothing of theirs is reported
    QSet<QString> m_stoppedPieces; // a stop ended their copy: never named, removed unnamed
    QList<TagFailure> m_failures;  // not yet taken
};

} // namespace pantilo
