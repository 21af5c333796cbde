#pragma once

#include "engine/host/splithost.h"
#include "engine/host/yield.h"
#include "engine/tool/toolcommand.h"
#include "engine/tool/toollauncher.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <exception>
#include <functional>

namespace pantilo {

// How long one poll sleeps at most; it ends early when the command ends.
inline constexpr int PollMilliseconds = 100;

// What a process routine returns when its command cannot be started: the run-time error's
// number + 0x80040000, as a 32-bit value (53 gives 0x80040035, a negative number).
qint32 startErrorResult(int errorNumber);

// The run-time error number for a program that failed to start: 53 when no file is there,
// 70 when it is a folder or not executable, 5 otherwise.
int startErrorNumber(const QString& program);

// The polls of one wait for a command, shared by every way of running one.
//
// Each poll reads whether the command has ended, yields, sleeps up to 100 ms (the sleep ends
// early when the command ends), and in the progress variant does the progress work: from the
// 50th poll the bar's text is the given text + ", Please wait.. " + (poll − 50), and every
// 150 polls after that the bar's value creeps up by 100 ÷ count ÷ 10, never past
// 100 ÷ count + value − step. With count 4 and value 2 the value goes 2, 4, 6 … 24, 25.
// At the end a given bar gets its text back, never its value.
class CommandWait {
public:
    // The plain wait of runProcessAndWait.
    explicit CommandWait(Yield yield);
    // The wait of runProcessAndWaitWithProgress; bar may be null.
    CommandWait(Yield yield, ProgressBar* bar, QString text, qint32 value, qint32 count);

    // Polls until hasEnded() is true; sleep(ms) waits up to ms for the command to end. An
    // error of the bar or of a yield never cuts the wait short, since the next command must
    // not start while this one runs: the bar (or the yields) are left alone from then on,
    // the wait goes on to the command's end, and the error is raised after it. A request to
    // stop now (requestStopNow) does cut it short, within one poll: stopped() then tells
    // the owner of the command to end it.
    void run(const std::function<bool()>& hasEnded, const std::function<void(int)>& sleep);

    // A command still running that many milliseconds after the wait was made is left, as
    // on a request to stop now: timedOut() then tells its owner to end it.
    void setTimeLimit(qint64 milliseconds) { m_deadline = QDeadlineTimer(milliseconds); }

    int polls() const { return m_polls; }
    bool stopped() const { return m_stopped; }
    bool timedOut() const { return m_timedOut; }

private:
    void yieldOnce();
    void progressWork();
    void showWaitText(int waited);
    void creepValue(int waited);
    void restoreText();
    void remember(std::exception_ptr error);

    Yield m_yield;
    bool m_withProgress = false;
    ProgressBar* m_bar = nullptr;
    QString m_text;
    qint32 m_value = 0;
    qint32 m_count = 0;
    int m_polls = 0;
    bool m_yieldFailed = false;
    bool m_stopped = false;  // left before the command ended, on a request to stop now
    bool m_timedOut = false; // left before the command ended, past the time limit
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    std::exception_ptr m_error;
};

// Starts the command as a process (its program with its argument list, never through a
// shell) and waits for it to end. Returns its exit code, or startErrorResult when it
// cannot be started.
qint32 runProcessAndWait(const ToolCommand& command, const Yield& yield = processPendingEvents);

// Starts the command as a process and waits for it with the given wait; what it prints goes
// to output when given, its error channel included. When the wait is left by an error (the
// window closing), the process is still let finish before the error goes on: a tool cut off in
// the middle of writing leaves its temporary file beside the piece. A request to stop now ends
// the process at once (the tagging run removes what it leaves) and returns startErrorResult(5);
// after such a request no command is started. A process past the wait's time limit is ended
// the same way (what it left beside its piece is removed) and returns TimedOutResult.
qint32 runProcess(const ToolCommand& command, CommandWait& wait, QByteArray* output = nullptr);

// What a command returns that ran past its time limit (CommandWait::setTimeLimit) and was
// ended for it.
inline constexpr qint32 TimedOutResult = qint32(0x8004FFFFu);

// Whether a command's result is that of a command that a request to stop now ended, or kept
// from starting (runProcess): nothing the tool did, so no failure of the tool's.
bool endedByStopRequest(qint32 result);

// Runs the metadata tool as a process of its own with the given arguments, started the way
// the launcher starts it (ToolProcessArguments), like runProcess; startErrorResult with the
// launcher's problem when the tool cannot be started.
qint32 runToolProcess(const ToolLauncher& launcher, const QStringList& arguments, CommandWait& wait,
                      QByteArray* output = nullptr);

// runProcessAndWait with the wait text and creeping value of CommandWait on the bar (may be null).
qint32 runProcessAndWaitWithProgress(const ToolCommand& command, ProgressBar* bar,
                                     const QString& text, qint32 value, qint32 count,
                                     const Yield& yield = processPendingEvents);

} // namespace pantilo
