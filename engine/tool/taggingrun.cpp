#include "engine/tool/taggingrun.h"

#include "engine/image/checks/jpegshape.h"
#include "engine/tool/exifsummary.h"

#include <QScopeGuard>

namespace pantilo {

TaggingRun::TaggingRun(const QString& program, const TaggingOptions& options, Yield yield)
    : m_options(options), m_waits(std::move(yield), options.timeLimit),
      m_sessions(program, options.sessionAllowed),
      m_batches(m_sessions, m_leftovers, m_waits,
                [this](const QString& piece, const QString& failure, bool stopped) {
                    pieceTagged(piece, failure, stopped);
                })
{
    // Started now, the tool is loaded by the time the first piece is written.
    m_sessions.startOwn();
}

void TaggingRun::beginSource(const QString& source, const QByteArray& standIn)
{
    m_entry = source;
    // A source that would cost the tool far more than its tags are worth is read from a
    // copy without what costs it (TrimmedSources), which has a plain name of its own.
    const QString folder = m_sessions.toolFolder();
    m_nextSource = m_aliases.plainName(toolPathArgument(m_trimmed.forTool(source, folder)), folder);
    if (!standIn.isEmpty())
        tagAhead(standIn);
}

qint32 TaggingRun::tagPiece(const QString& piecePath, const TagProgress& progress)
{
    const QString& source = m_nextSource;
    const QString piece = toolPathArgument(m_names.workingPathOf(piecePath));
    if (isUntaggablePiece(piecePath)) { // not a failure: nothing is lost that it could hold
        m_settledByTagger.insert(piece);
        return 0;
    }
    m_waits.setProgress(progress);
    m_batches.retireFinished();
    takeFirstPieceResult();
    if (leftUntagged(source, piece))
        return 0;
    if (copiedHeader(source, piece) || awaitFirstPiece(source, piece))
        return 0;
    if (canQueue(source, piece)) {
        m_batches.queue(piece);
        m_settledByTagger.insert(piece);
        m_batches.dispatchIfIdle(m_source->copy());
        return 0;
    }
    settle();
    if (canSendAhead(source, piece)) {
        sendAhead(source, piece);
        return 0;
    }
    return copyAlone(source, piece);
}

qint32 TaggingRun::settlePiece(const QString& piecePath)
{
    const QString piece = toolPathArgument(m_names.workingPathOf(piecePath));
    if (m_settledByTagger.contains(piece) || m_stoppedPieces.contains(piece))
        return 0;
    const qint32 result = deleteBackup(piece);
    name(piece);
    return result;
}

// The backup the piece's copy left goes; one that a stop kept the tool from deleting goes now.
// A piece of a source that took the tool too long has none: the tool was ended before its
// rename, or never given the piece.
qint32 TaggingRun::deleteBackup(const QString& piece)
{
    if (m_source && m_sessions.tooSlow(m_source->source())) {
        PieceLeftovers::removeBeside(piece);
        m_leftovers.settled(piece);
        return 0;
    }
    const qint32 result = execute(backupDeleteArguments({piece}), false);
    if (endedByStopRequest(result))
        PieceLeftovers::removeBeside(piece);
    m_leftovers.settled(piece);
    return result;
}

void TaggingRun::complete()
{
    settle();
    abandon();
}

void TaggingRun::abandon()
{
    m_sessions.close();
    m_leftovers.removeAll();
    m_names.discardUnnamed();
}

// Runs the command in the session, or else as a process; what the tool printed goes to output
// when given.
qint32 TaggingRun::execute(const QStringList& arguments, bool withProgress, QByteArray* output)
{
    CommandWait wait = m_waits.make(withProgress, arguments);
    switch (m_sessions.runInSession(arguments, wait, output)) {
    case ToolSessions::Outcome::Done:
        m_batches.retireFinished();
        return 0;
    case ToolSessions::Outcome::TimedOut: // not given again: it would take as long again
        if (m_leftovers.expected(arguments.last()))
            PieceLeftovers::removeBeside(arguments.last());
        return TimedOutResult;
    case ToolSessions::Outcome::Died:
        // A tool that died in the middle of writing the piece leaves its temporary file,
        // which would make the tool refuse the piece when the command goes again.
        if (m_leftovers.expected(arguments.last()))
            PieceLeftovers::removeBeside(arguments.last());
        break;
    case ToolSessions::Outcome::NotCarried:
        break;
    }
    CommandWait processWait = m_waits.make(withProgress, arguments);
    return m_sessions.runProcess(arguments, processWait, output);
}

// A piece of a batch is through; the first piece sent ahead is named once what the tool did
// to it has been seen. A piece whose copy a stop ended is no failure of the tool's, and is
// never named: its tags did not arrive.
void TaggingRun::pieceTagged(const QString& piece, const QString& failure, bool stopped)
{
    if (stopped)
        m_stoppedPieces.insert(piece);
    else if (!failure.isEmpty())
        fail(piece, failure);
    const FirstPiece* ahead = m_source ? m_source->firstPieceAhead() : nullptr;
    if (!ahead || ahead->piece != piece)
        name(piece);
}

void TaggingRun::name(const QString& piece)
{
    if (m_stoppedPieces.contains(piece))
        return; // left under its working name, which goes with the unnamed pieces
    const QString reason = m_names.name(piece);
    if (!reason.isEmpty())
        m_failures << TagFailure{m_entry, QStringLiteral("the piece cannot be named: ") + reason};
}

// The tool's words name the piece by its working path: the user knows it by its own name.
void TaggingRun::fail(const QString& piece, const QString& reason)
{
    if (m_standInPaths.contains(piece))
        return;
    const QString path = m_names.finalPathOf(piece);
    m_failures << TagFailure{m_entry,
                             path.isEmpty() ? reason : QString(reason).replace(piece, path)};
}

bool TaggingRun::sameSource(const QString& source) const
{
    return m_source && m_source->source() == source;
}

void TaggingRun::beginSourceTagging(const QString& source)
{
    PieceTagCopy copy;
    copy.source = source;
    copy.sourceDescribesWholePicture = pictureExifSummary(source).describesTheWholePicture();
    copy.leavingOutWholePictureTags = m_options.leavingOutWholePictureTags;
    copy.leavingOutLocation = m_options.leavingOutLocation;
    m_source.emplace(copy, m_options.batching);
}

// The stand-in goes to the tool at once, as a first piece, so that even the source's first
// piece finds its segments known.
void TaggingRun::tagAhead(const QByteArray& standIn)
{
    const QString& source = m_nextSource;
    if (alreadyAhead(source, standIn))
        return;
    // The bar shows the new entry by now: waits here leave it alone.
    const QuietWaits quiet(m_waits, QuietWaits::BarAlone);
    // The previous source's pieces first, as they came; a stand-in of this source still with
    // the tool is simply followed by this one.
    const FirstPiece* ahead = sameSource(source) ? m_source->firstPieceAhead() : nullptr;
    if (!ahead || !ahead->waiting.isEmpty())
        settle();
    const QString path = m_standIns.write(standIn, m_sessions.toolFolder());
    m_standInPaths.insert(path);
    if (!path.isEmpty() && canSendAhead(source, path))
        sendAhead(source, path);
}

// Whether a stand-in that opens as this one does is with the tool already, or was.
bool TaggingRun::alreadyAhead(const QString& source, const QByteArray& standIn) const
{
    const QByteArray opening = standIn.left(jpegOpeningLength(standIn));
    if (opening.isEmpty() || !sameSource(source))
        return false;
    if (const FirstPiece* ahead = m_source->firstPieceAhead())
        return ahead->opening() == opening;
    const JpegHeaderCopy* header = m_source->header();
    return header && header->replaces(opening);
}

// True when the piece took the tags the tool gave the first piece of its source.
bool TaggingRun::copiedHeader(const QString& source, const QString& piece)
{
    if (!sameSource(source) || !m_source->header() || m_settledByTagger.contains(piece))
        return false;
    if (!m_source->header()->applyTo(piece))
        return false;
    m_settledByTagger.insert(piece); // it has no backup to delete
    name(piece);
    return true;
}

// A later piece of the source whose first piece is still with the tool waits for it.
bool TaggingRun::awaitFirstPiece(const QString& source, const QString& piece)
{
    FirstPiece* ahead = sameSource(source) ? m_source->firstPieceAhead() : nullptr;
    if (!ahead || m_settledByTagger.contains(piece))
        return false;
    ahead->waiting << piece;
    m_settledByTagger.insert(piece);
    return true;
}

bool TaggingRun::canQueue(const QString& source, const QString& piece) const
{
    return sameSource(source) && m_source->batching() && m_sessions.usable()
           && argumentFileCanCarry(source) && argumentFileCanCarry(piece)
           && !m_settledByTagger.contains(piece);
}

// The first piece of a source goes ahead when the tool's session can take it and what the
// tool does to it can be put on the later pieces.
bool TaggingRun::canSendAhead(const QString& source, const QString& piece)
{
    return m_options.batching && m_options.copyingHeaders && argumentFileCanCarry(source)
           && argumentFileCanCarry(piece) && hasJpegSignature(piece) && m_sessions.startOwn();
}

void TaggingRun::sendAhead(const QString& source, const QString& piece)
{
    FirstPiece first = FirstPiece::observe(piece, true);
    beginSourceTagging(source);
    m_source->sentAhead(std::move(first));
    m_settledByTagger.insert(piece);
    m_batches.send(0, m_source->copy(), {piece}, true);
}

// A piece that cannot join a batch gets its own copy; its backup delete follows when the
// run settles it.
qint32 TaggingRun::copyAlone(const QString& source, const QString& piece)
{
    if (!sameSource(source))
        beginSourceTagging(source);
    m_settledByTagger.remove(piece);
    m_leftovers.expect(piece);
    const bool learning =
        m_source->firstPieceDue() && m_options.copyingHeaders && hasJpegSignature(piece);
    const FirstPiece seen = FirstPiece::observe(piece, learning);
    CopyReport report;
    report.result = m_sessions.tooSlow(source)
                        ? TimedOutResult
                        : execute(m_source->copy().arguments({piece}), true, &report.output);
    if (endedByStopRequest(report.result)) {
        m_stoppedPieces.insert(piece);
        return report.result;
    }
    if (report.result == TimedOutResult)
        m_sessions.tookTooLong(source);
    const FirstPiece::Outcome outcome = seen.outcome();
    const QString failure =
        copyFailureReason(report, piece, outcome.written, m_source->tagsKnown());
    if (!failure.isEmpty())
        fail(piece, failure);
    m_source->firstPieceTagged(outcome);
    return report.result;
}

// Once the first piece sent ahead has its tags, the pieces that waited for it take the same
// segments, or else are queued for the tool, or else (the tool wrote nothing there) get
// their own two commands.
void TaggingRun::takeFirstPieceResult()
{
    if (!m_source || !m_source->firstPieceAhead() || m_batches.firstPieceInFlight())
        return;
    const FirstPiece first = m_source->takeFirstPieceAhead();
    const FirstPiece::Outcome outcome = first.outcome();
    m_source->firstPieceTagged(outcome);
    name(first.piece);
    if (!outcome.written) {
        tagOneByOne(first.waiting);
        return;
    }
    QStringList headed;
    for (const QString& piece : first.waiting) {
        if (m_source->header() && m_source->header()->applyTo(piece))
            headed << piece;
        else
            m_batches.queue(piece);
    }
    // Named once all have their segments: their syncs to the disk then share its commits.
    for (const QString& piece : std::as_const(headed))
        name(piece);
    m_batches.dispatchIfIdle(m_source->copy());
}

// Each piece its two commands, in order. A wait left by an error leaves the rest queued, so
// that complete() still tags them.
void TaggingRun::tagOneByOne(const QStringList& pieces)
{
    qsizetype done = 0;
    const auto queueTheRest = qScopeGuard([&] {
        for (qsizetype i = done; i < pieces.size(); ++i) {
            m_settledByTagger.insert(pieces[i]);
            m_batches.queue(pieces[i]);
        }
    });
    for (; done < pieces.size(); ++done) {
        const QString& piece = pieces[done];
        m_settledByTagger.remove(piece);
        if (!endedByStopRequest(copyAlone(m_source->source(), piece)))
            deleteBackup(piece);
        name(piece);
    }
}

// A piece of a source whose copy took too long goes without its tags, the tool not given it
// again: it is named as it is, and the copy is reported.
bool TaggingRun::leftUntagged(const QString& source, const QString& piece)
{
    if (!m_sessions.tooSlow(source) || m_settledByTagger.contains(piece))
        return false;
    fail(piece, tookTooLongReason());
    m_settledByTagger.insert(piece);
    name(piece);
    return true;
}

// Waits until every queued piece has its tags.
void TaggingRun::settle()
{
    do {
        if (m_source)
            m_batches.dispatchAll(m_source->copy());
        m_batches.waitForAll();
        takeFirstPieceResult(); // may queue the pieces that waited for it
    } while (!m_batches.idle());
}

} // namespace pantilo
