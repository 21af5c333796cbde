#pragma once

#include "engine/host/yield.h"
#include "engine/tool/piecetagger.h"
#include "engine/tool/processwait.h"

namespace pantilo {

// How the waits of a tagging run look: each yields with the run's yield and, with progress,
// shows the wait text and creeping value on the bar of the piece last tagged.
class ToolWaits {
public:
    explicit ToolWaits(Yield yield) : m_yield(std::move(yield)) {}

    CommandWait make(bool withProgress) const;
    void setProgress(const TagProgress& progress) { m_progress = progress; }

private:
    friend class QuietWaits;

    Yield m_yield;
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
