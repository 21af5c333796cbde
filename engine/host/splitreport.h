#pragma once

#include "engine/errors/runtimeerror.h"
#include "engine/image/piecegrid.h"
#include "engine/split/runending.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace pantilo {

// A piece file the run wrote (before its metadata is copied).
struct WrittenPiece {
    QString path; // its own name, under which it appears once tagged
    qint64 index; // in its picture's grid, from 0
    QRect rect;   // in the picture as shown
    // Named otherwise than its source gives ("photo (2)_0001.jpg" for photo.jpg), so as to
    // replace no piece of an earlier entry or, when asked, no file already there.
    bool renamed = false;
    // Cut from its source's compressed blocks (lossless JPEG), not decoded and encoded.
    bool fromBlocks = false;
};

// A statement of the run that failed: the error it raised (its subject, when it has one, is
// the entry it was about), the step it was numbered with, and the entry in hand, if any.
struct StepFailure {
    int step = 0;
    RuntimeError error;
    QString entryPath;
};

// What a split run tells its host as it goes. The window turns these into its bar, its
// error reports and its closing message; the command line into its lines and exit status.
class SplitReport {
public:
    virtual ~SplitReport() = default;

    // The run passed its checks and begins the list's entryCount entries.
    virtual void runStarted(int entryCount) { (void)entryCount; }
    // The entry at position (from 1) begins: the picture at path.
    virtual void entryStarted(int position, const QString& path)
    {
        (void)position;
        (void)path;
    }
    virtual void pieceWritten(const WrittenPiece& piece) { (void)piece; }
    // The entry's picture is loaded and will be cut by grid (before its first piece).
    virtual void pictureGrid(const PieceGrid& grid, const QSize& pictureSize)
    {
        (void)grid;
        (void)pictureSize;
    }
    // Piece index (from 0) was blank and not written: no file, no tags, its number unused.
    virtual void blankPieceSkipped(qint64 index) { (void)index; }
    // Each failure once per entry for the same step and error number.
    virtual void stepFailed(const StepFailure& failure) = 0;
    // The run is over: done, stopped, or refused before its first entry.
    virtual void runEnded(const RunEnd& end) = 0;
};

} // namespace pantilo
