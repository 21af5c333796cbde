#pragma once

#include "engine/host/splithost.h"

#include <QByteArray>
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

// What a split run wants of the metadata layer, in the order it wants it: a run begins with
// the tool in place, each entry's source begins, each piece written is tagged and then
// settled, the run ends. Every piece ends with the tags the tool's copy from the source gives
// it and without the backup the tool makes of it; how and when that happens is the tagger's.
class PieceTagger {
public:
    virtual ~PieceTagger() = default;

    // The tool is in place at program; what follows, up to finish(), uses it.
    virtual void beginRun(const QString& program) = 0;
    // The pieces of source are about to be written. JPEG pieces will open as standIn does (a
    // picture of one pixel written as they will be); empty for other pieces. Given again for
    // the same source once a stand-in closer to its pieces is known: a tagger may tag a
    // stand-in ahead, so that the pieces find their tags known.
    virtual void beginSource(const QString& source, const QByteArray& standIn) = 0;
    // The piece was written: it is to get the source's tags. Returns the exit code of a
    // command run as a process of its own, or a start error's number + 0x80040000; 0 when the
    // copy was carried out by a tool kept open, or is left for later.
    virtual qint32 tagPiece(const QString& piece, const TagProgress& progress) = 0;
    // The piece has its tags: the backup the tool made of it goes. Results as tagPiece's.
    virtual qint32 settlePiece(const QString& piece) = 0;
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
