#pragma once

#include "engine/host/yield.h"
#include "engine/tool/piecetagger.h"
#include "engine/tool/processwait.h"

#include <QStringList>

namespace pantilo {

// How long one command of the tool may take before it is ended: the tool that hangs, or that a
// file keeps busy for ever, must not hold up the run. Generous, so that nothing else meets it:
// the base, and a share for every megabyte of the files the command names (its source and
// pieces), as the tool reads and writes them whole.
struct CommandTimeLimit {
    qint64 baseMilliseconds = 30000;
    qint64 millisecondsPerMegabyte = 1000;

    qint64 forArguments(const QStringList& arguments) const;
};

// How the waits of a tagging run look: each yields with the run's yield and, with progress,
// shows the wait text and creeping value on the bar of the piece last tagged.
class ToolWaits {
public:
    ToolWaits(Yield yield, const CommandTimeLimit& limit)
        : m_yield(std::move(yield)), m_limit(limit)
    {
    }

    // The wait of the command of those arguments, with its time limit.
    CommandWait make(bool withProgress, const QStringList& arguments) const;
    void setProgress(const TagProgress& progress) { m_progress = progress; }

private:
    friend class QuietWaits;

    Yield m_yield;
    CommandTimeLimit m_limit;
    TagProgress m_progress; // of the last tag copy
    bool m_quiet = false;   // waits leave the bar alone
};

// While it lives, the waits leave the bar alone; Silent ones do not yield either (the window
// is gone, or closing). What was there before comes back when it ends.
class QuietWaits {
public:
    enum Kind { BarAlone, Silent };
    QuietWaits(ToolWaits& waits, Kind kind);
    ~QuietWaits();
    QuietWaits(const QuietWaits&) = delete;
    QuietWaits& operator=(const QuietWaits&) = delete;

private:
    ToolWaits& m_waits;
    Yield m_yield;
    bool m_quiet;
};

} // namespace pantilo
