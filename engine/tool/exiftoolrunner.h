#pragma once

#include "engine/host/yield.h"
#include "engine/tool/jpegheadercopy.h"
#include "engine/tool/toolcommand.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace pantilo {

class CommandWait;
class ExifToolSession;
class SourceAliases;

// Runs the metadata tool's commands for a split run.
//
// Starting ExifTool costs far more than copying the tags of one piece, so the commands of
// a run go to one tool process kept open from the first command to finish(), in the tool's
// "-stay_open True -@ -" mode: each command sends exactly its own arguments, one per line,
// then "-execute<N>", and is waited for, until "{ready<N>}" arrives, with the polls, yields,
// wait text and creeping value of runProcessAndWait / runProcessAndWaitWithProgress. A command
// whose arguments the argument file cannot carry (a line break in a path, say) runs as a process of
// its own; when the session cannot start or dies, so does every later command of the run, beginning
// with the one it died on.
//
// A tag copy leaves out the tags that describe the whole picture (pieceTagCopyArguments).
//
// With batching on, the later pieces of a source are not copied one command at a time. The
// first JPEG piece of a source (or a stand-in of one pixel that opens as the pieces will, given
// before the pieces are cut) goes to the session with its backup delete without waiting, and
// the run goes on cutting; the pieces that follow wait for it. When the tool is seen to
// have changed nothing in that piece but its opening segments, the later pieces get the same
// segments directly (JpegHeaderCopy), with no command at all. Otherwise their tag copies and backup
// deletes are queued and handed to the session together, one copy for them all (the source is read
// once for many pieces) while the run goes on cutting; the run waits for them when the source
// changes, before any other command, and at finish(). Either way each piece ends with the same tags
// as with its own two commands.
class ExifToolRunner : public ToolRunner {
public:
    explicit ExifToolRunner(Yield yield = processPendingEvents);
    ~ExifToolRunner() override;
    ExifToolRunner(const ExifToolRunner&) = delete;
    ExifToolRunner& operator=(const ExifToolRunner&) = delete;

    // Results: the exit code of a command run as a process of its own, or a start error's
    // number + 0x80040000; 0 for a command carried out by the session (or queued for it),
    // which reports none.
    qint32 runAndWait(const ToolCommand& command, std::optional<int> windowStyle) override;
    qint32 runAndWaitWithProgress(const ToolCommand& command, std::optional<int> windowStyle,
                                  ProgressBar* bar, const QString& text, qint32 value,
                                  qint32 count) override;
    // Carries out what is queued (on the bar last given, which must still be there), ends the
    // session (asks the tool to stop, ends it when it does not), removes what an interrupted
    // command left beside its piece, and forgets the fallback, so the next run starts a session
    // again. Called while an error is being handled (the window closed), it waits without yielding.
    void finish() override;
    // Starts the session, so that the tool is loaded by the time the first piece is written.
    void prepare(const QString& program) override;
    // Sends the stand-in's tag copy to the session at once (as a first piece, see above), so
    // that even the source's first piece finds its segments known.
    void copyTagsAhead(const ToolCommand& tagCopy, const QByteArray& standIn) override;

    // Off: one process per command, the way the session is measured against.
    void setSessionAllowed(bool allowed) { m_sessionAllowed = allowed; }
    // On (the default): the pieces of a source after its first get their tags in batches.
    void setBatching(bool batching) { m_batching = batching; }
    // On (the default): with batching, JPEG pieces after the first take its tags without the
    // tool where they can.
    void setCopyingHeaders(bool copying) { m_copyingHeaders = copying; }
    // Off: the copy takes every tag, also those of the whole picture, the way leaving them
    // out is measured against.
    void setLeavingOutWholePictureTags(bool leavingOut) { m_leavingOut = leavingOut; }
    // The process id of the running session; 0 when none runs.
    qint64 sessionProcessId() const;

private:
    struct Progress {
        ProgressBar* bar = nullptr;
        QString text;
        qint32 value = 0;
        qint32 count = 0;
    };
    struct Batch {
        int lane = 0; // the session that carries it: 0 the run's own, 1 the second
        int lastSerial = 0;
        bool firstPiece = false; // the first piece of a source, sent ahead
        QList<QStringList> commands;
        QStringList pieces;
    };

    CommandWait makeWait(bool withProgress) const;
    qint32 execute(const QString& program, const QStringList& arguments, bool withProgress,
                   QByteArray* output = nullptr);
    bool runInSession(const QString& program, const QStringList& arguments, CommandWait& wait,
                      QByteArray* output);
    bool startSession(const QString& program);
    bool sessionUsable(const QString& program) const;

    void beginSource(const QString& program, const QString& source);
    QStringList tagCopyArguments(const QString& source, const QStringList& pieces) const;
    qint32 copyOnePiece(const ToolCommand& command, const QString& source, const QString& piece);
    struct FirstPiece;
    static FirstPiece observe(const QString& piece, bool keepingBytes);
    bool learnFrom(const FirstPiece& first);
    bool copiedHeader(const QString& program, const QString& source, const QString& piece);
    bool canSendAhead(const QString& program, const QString& source, const QString& piece);
    void sendFirstPieceAhead(const QString& program, const QString& source, const QString& piece);
    bool awaitFirstPiece(const QString& program, const QString& source, const QString& piece);
    void takeFirstPieceResult();
    bool alreadyAhead(const QString& program, const QString& source,
                      const QByteArray& standIn) const;
    QString writeStandIn(const QByteArray& standIn);
    bool canQueue(const QString& program, const QString& source, const QString& piece) const;
    ExifToolSession* sessionOf(int lane) const;
    bool laneBusy(int lane) const;
    int idleLane();
    void dispatchQueued(int lane);
    void sendBatch(int lane, const QStringList& pieces, bool firstPiece = false);
    void dispatchIfIdle();
    bool batchDone(const Batch& batch) const;
    void settle();
    void waitForBatches();
    void retireFinishedBatches();
    void rerunUnfinishedBatches();
    void removeLeftovers();
    void complete();

    Yield m_yield;
    bool m_sessionAllowed = true;
    bool m_sessionFailed = false;
    bool m_batching = true;
    bool m_copyingHeaders = true;
    bool m_leavingOut = true;
    bool m_quiet = false; // waits leave the bar alone
    std::unique_ptr<ExifToolSession> m_session;
    std::unique_ptr<ExifToolSession> m_helper; // a second session for batches
    bool m_helperTried = false;
    std::unique_ptr<SourceAliases> m_aliases;
    Progress m_progress; // of the last wait with progress

    // The source whose pieces are being tagged, and what the tool was seen to do to them.
    QString m_program;
    QString m_source;
    bool m_sourceDescribesWholePicture = false; // see pieceTagCopyArguments
    bool m_firstPieceTagged = false;            // the later pieces may join batches
    std::optional<JpegHeaderCopy> m_headerCopy;
    std::unique_ptr<FirstPiece> m_firstPiece; // sent ahead, what the tool did not yet known
    std::unique_ptr<QTemporaryDir> m_standInFolder;
    int m_standInCount = 0;

    QStringList m_queued;      // pieces whose copy waits for the next batch
    QSet<QString> m_batched;   // pieces whose backup delete belongs to a batch
    QList<Batch> m_inFlight;   // batches handed to the session, oldest first
    QSet<QString> m_unsettled; // pieces a command may still leave a temporary or backup beside
};

// Whether the tool's argument file carries the text as one unchanged argument: it reads a
// line per argument, drops empty lines and lines that begin with "#", strips white space at
// the start, and rewrites an option-like "-name = value".
bool argumentFileCanCarry(const QString& argument);

} // namespace pantilo
