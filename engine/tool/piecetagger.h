#pragma once

#include "engine/host/splithost.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pantilo {

// What the bar shows while a tag copy is waited for: the wait text and creeping value of
// CommandWait start from the bar's text and value when the piece was written; count is the
// number of entries of the run.
struct TagProgress {
    ProgressBar* bar = nullptr;
    QString text;
    qint32 value = 0;
    qint32 count = 0;
};

// A tag copy that did not happen: the tool could not start, ended with an error, or left the
// piece without the tags the copy should have put there.
struct TagFailure {
    QString source; // as beginSource was given it
    QString reason; // the tool's first error line, or why it could not run
};

// The report of a failed tag copy: "Metadata not copied (<reason>)".
inline constexpr char MetadataNotCopied[] = "Metadata not copied";
inline QString metadataNotCopied(const QString& reason)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(MetadataNotCopied), reason);
}

// What a split run wants of the metadata layer, in the order it wants it: a run begins with
// the tool in place, each entry's source begins, each piece written is tagged and then
// settled, the source ends, the run ends. Every piece ends with the tags the tool's copy from
// the source gives it and without the backup the tool makes of it; how and when that happens
// is the tagger's. A piece may be written under a working name of the tagger's and is given
// its own name only once its tags are in, so that no piece is ever seen under its name
// untagged.
class PieceTagger {
public:
    virtual ~PieceTagger() = default;

    // Whether the run's copies leave out where the pictures were taken; said before beginRun.
    virtual void leaveOutLocation(bool leaveOut) { Q_UNUSED(leaveOut) }
    // The tool is in place at program; what follows, up to finish(), uses it.
    virtual void beginRun(const QString& program) = 0;
    // The pieces of source are about to be written. JPEG pieces will open as standIn does (a
    // picture of one pixel written as they will be); empty for other pieces. Given again for
    // the same source once a stand-in closer to its pieces is known: a tagger may tag a
    // stand-in ahead, so that the pieces find their tags known.
    virtual void beginSource(const QString& source, const QByteArray& standIn) = 0;
    // Where the piece bound for path is to be written: path itself when it is tagged there (or
    // not at all), else a hidden working name in its folder, under which the tagger tags it
    // and which it renames to path once the tags are in.
    virtual QString writingPath(const QString& path) { return path; }
    // The piece was written (at writingPath(piece)): it is to get the source's tags. Returns the
    // exit code of a command run as a process of its own, or a start error's number + 0x80040000; 0
    // when the copy was carried out by a tool kept open, or is left for later.
    virtual qint32 tagPiece(const QString& piece, const TagProgress& progress) = 0;
    // The piece has its tags: the backup the tool made of it goes. Results as tagPiece's.
    virtual qint32 settlePiece(const QString& piece) = 0;
    // Every piece of the source so far has its tags and its name, or its failure is known.
    virtual void endSource() {}
    // The failures found since last asked, each once.
    virtual QList<TagFailure> takeFailures() { return {}; }
    // Carries out what is left and ends whatever is kept open; called before the tool file
    // is deleted, also after a run that never began.
    virtual void finish() = 0;
};

// A tagger that carries out nothing: for splits without metadata.
class NoPieceTagger : public PieceTagger {
public:
    void beginRun(const QString&) override {}
    void beginSource(const QString&, const QByteArray&) override {}
    qint32 tagPiece(const QString&, const TagProgress&) override { return 0; }
    qint32 settlePiece(const QString&) override { return 0; }
    void finish() override {}
};

} // namespace pantilo
