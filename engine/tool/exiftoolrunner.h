#pragma once

#include "engine/host/yield.h"
#include "engine/tool/piecetagger.h"
#include "engine/tool/taggingrun.h"

#include <memory>

namespace pantilo {

// Tags a split run's pieces with ExifTool.
//
// The run's commands go to one tool process kept open from the run's beginning to its end
// (ToolSessions), each waited for with the polls, yields, wait text and creeping value of
// CommandWait. The later pieces of a source are not copied one command at a time
// (SourceTagging): a stand-in of the source's JPEG pieces, or its first piece, goes to the
// tool without waiting, and when the tool changed nothing there but the opening segments, the
// later pieces get the same segments directly (JpegHeaderCopy); otherwise they are queued
// and handed to the tool together (TagBatches) while the run goes on cutting. Either way each
// piece ends with the same tags as with its own two commands, a tag copy that leaves out the
// tags of the whole picture (pieceTagCopyArguments) and a backup delete. Pieces are tagged
// under hidden working names and get their own once tagged (WorkingNames); a copy that left a
// piece without its tags is told once the source ends (takeFailures).
class ExifToolRunner : public PieceTagger {
public:
    explicit ExifToolRunner(Yield yield = processPendingEvents);
    ~ExifToolRunner() override;
    ExifToolRunner(const ExifToolRunner&) = delete;
    ExifToolRunner& operator=(const ExifToolRunner&) = delete;

    // Starts the tool's session, so that it is loaded by the time the first piece is written.
    void leaveOutLocation(bool leaveOut) override { m_options.leavingOutLocation = leaveOut; }
    void beginRun(const QString& program) override;
    QString writingPath(const QString& path) override;
    void beginSource(const QString& source, const QByteArray& standIn) override;
    qint32 tagPiece(const QString& piece, const TagProgress& progress) override;
    qint32 settlePiece(const QString& piece) override;
    void endSource() override;
    QList<TagFailure> takeFailures() override;
    // Carries out what is queued (on the bar last given, which must still be there), ends the
    // sessions and removes what an interrupted command left beside its piece; the next run
    // starts afresh. Called while an error is being handled (the window closed), it waits
    // without yielding.
    void finish() override;

    // For the runs that begin from now on.
    void setOptions(const TaggingOptions& options) { m_options = options; }
    // The process id of the running session; 0 when none runs.
    qint64 sessionProcessId() const;

private:
    Yield m_yield;
    TaggingOptions m_options;
    std::unique_ptr<TaggingRun> m_run; // from beginRun to finish
};

} // namespace pantilo
