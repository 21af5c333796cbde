#pragma once

#include "engine/errors/runtimeerror.h"
#include "engine/split/runending.h"

#include <QRect>
#include <QString>

namespace pantilo {

// A piece file the run wrote (before its metadata is copied).
struct WrittenPiece {
    QString path; // its own name, under which it appears once tagged
    qint64 index; // in its picture's grid, from 0
    QRect rect;   // in the picture as shown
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
    // Each failure once per entry for the same step and error number.
    virtual void stepFailed(const StepFailure& failure) = 0;
    // The run is over: done, stopped, or refused before its first entry.
    virtual void runEnded(const RunEnd& end) = 0;
};

} // namespace pantilo
