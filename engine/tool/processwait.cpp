#include "engine/tool/processwait.h"

#include "engine/errors/conversions.h"
#include "engine/errors/runtimeerror.h"
#include "engine/platform/stopnow.h"
#include "engine/tool/pieceleftovers.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace pantilo {

namespace {

constexpr quint32 StartErrorBase = 0x80040000u;
constexpr int FirstWaitTextPoll = 50;
constexpr int PollsPerCreep = 150;

double roundHalfEven(double value)
{
    return roundToInt32(value);
}

// How long a command left by an error may still take before it is ended.
constexpr int LeftCommandMilliseconds = 10000;

// Lets a command left by its wait finish for up to milliseconds, then ends it.
void endLeftCommand(QProcess& process, int milliseconds)
{
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished(-1);
    }
}

qint32 waitForProcess(QProcess& process, CommandWait& wait)
{
    try {
        wait.run([&] { return process.state() == QProcess::NotRunning; },
                 [&](int milliseconds) { process.waitForFinished(milliseconds); });
    } catch (...) {
        endLeftCommand(process, stopNowRequested() ? 0 : LeftCommandMilliseconds);
        throw;
    }
    if (wait.stopped() || wait.timedOut()) {
        endLeftCommand(process, 0);
        return wait.stopped() ? startErrorResult(InvalidCall) : TimedOutResult;
    }
    return process.exitCode();
}

// Nothing is shown of the tool, and nothing it prints can fill a pipe: what is read back is a
// few lines.
void quieten(QProcess& process, bool keepingOutput)
{
    process.setStandardInputFile(QProcess::nullDevice());
    if (keepingOutput) {
        process.setProcessChannelMode(QProcess::MergedChannels); // its errors told in order
    } else {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
}

// Waits for the tool's command; arguments are the command's own, the piece last.
qint32 waitAndRead(QProcess& process, CommandWait& wait, const QStringList& arguments,
                   QByteArray* output)
{
    const qint32 result = waitForProcess(process, wait);
    if ((wait.stopped() || wait.timedOut()) && !arguments.isEmpty()) // what the ended tool left
        PieceLeftovers::removeBeside(arguments.last());
    if (output)
        *output = process.readAllStandardOutput();
    return result;
}

} // namespace

qint32 startErrorResult(int errorNumber)
{
    return qint32(StartErrorBase + quint32(errorNumber));
}

bool endedByStopRequest(qint32 result)
{
    return stopNowRequested() && result == startErrorResult(InvalidCall);
}

int startErrorNumber(const QString& program)
{
    const QFileInfo info(program);
    if (!info.exists())
        return FileNotFound;
    if (info.isDir() || !info.isExecutable())
        return PermissionDenied;
    return InvalidCall;
}

CommandWait::CommandWait(Yield yield) : m_yield(std::move(yield)) {}

CommandWait::CommandWait(Yield yield, ProgressBar* bar, QString text, qint32 value, qint32 count)
    : m_yield(std::move(yield)), m_withProgress(true), m_bar(bar), m_text(std::move(text)),
      m_value(value), m_count(count)
{
}

void CommandWait::run(const std::function<bool()>& hasEnded, const std::function<void(int)>& sleep)
{
    bool ended = false;
    do {
        ended = hasEnded();
        if (!ended && stopNowRequested()) {
            m_stopped = true;
            break;
        }
        if (!ended && m_deadline.hasExpired()) {
            m_timedOut = true;
            break;
        }
        yieldOnce();
        sleep(ended ? 0 : PollMilliseconds);
        if (m_withProgress)
            progressWork();
    } while (!ended);
    restoreText();
    if (m_error)
        std::rethrow_exception(m_error);
}

void CommandWait::yieldOnce()
{
    if (m_yieldFailed)
        return;
    // A run-time error is held until the process has ended, so that the next command never
    // overlaps this one. Anything else (the window closing) leaves the wait at once; the
    // process is ended by whoever owns it.
    try {
        m_yield();
    } catch (const RuntimeError&) {
        m_yieldFailed = true;
        remember(std::current_exception());
    } catch (const std::bad_alloc&) {
        m_yieldFailed = true;
        remember(std::current_exception());
    }
}

void CommandWait::progressWork()
{
    if (m_bar) {
        yieldOnce();
        ++m_polls;
        if (m_polls >= FirstWaitTextPoll) {
            yieldOnce();
            const int waited = m_polls - FirstWaitTextPoll;
            try {
                showWaitText(waited);
                if (waited % PollsPerCreep == 0)
                    creepValue(waited);
            } catch (...) {
                m_bar = nullptr;
                remember(std::current_exception());
            }
            yieldOnce();
        }
        yieldOnce();
    }
    yieldOnce();
}

void CommandWait::showWaitText(int waited)
{
    const QString separator = m_text.isEmpty() ? QString() : QStringLiteral(", ");
    m_bar->setText(m_text + separator + QStringLiteral("Please wait.. ") + QString::number(waited));
}

void CommandWait::creepValue(int waited)
{
    if (m_count == 0) // nothing to share out: the value stays
        return;
    const double share = 100.0 / m_count;
    const double step = roundHalfEven(share / 10);
    const double cap = roundHalfEven(share + m_value - step);
    const double candidate = m_value + step * waited / PollsPerCreep;
    m_bar->setValue(roundToInt32(candidate >= cap ? cap : candidate));
}

void CommandWait::restoreText()
{
    if (!m_bar)
        return;
    try {
        m_bar->setText(m_text.isEmpty() ? QStringLiteral("Progress Bar") : m_text);
    } catch (...) {
        remember(std::current_exception());
    }
}

void CommandWait::remember(std::exception_ptr error)
{
    if (!m_error)
        m_error = std::move(error);
}

qint32 runProcess(const ToolCommand& command, CommandWait& wait, QByteArray* output)
{
    QProcess process;
    quieten(process, output != nullptr);
#ifdef Q_OS_UNIX
    // A Ctrl+C typed at a terminal reaches only Pantilo, which lets the command finish.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    if (stopNowRequested()) // a command queued before the stop request is not started
        return startErrorResult(InvalidCall);
    process.start(command.program, command.arguments);
    if (!process.waitForStarted(-1))
        return startErrorResult(startErrorNumber(command.program));
    return waitAndRead(process, wait, command.arguments, output);
}

qint32 runToolProcess(const ToolLauncher& launcher, const QStringList& arguments, CommandWait& wait,
                      QByteArray* output)
{
    if (launcher.problem() != 0)
        return startErrorResult(launcher.problem());
    if (stopNowRequested()) // a command queued before the stop request is not started
        return startErrorResult(InvalidCall);
    const ToolProcessArguments processArguments(launcher, arguments);
    QProcess process;
    quieten(process, output != nullptr);
    launcher.prepare(process, false);
    process.start(launcher.program(), processArguments.list());
    if (!process.waitForStarted(-1))
        return startErrorResult(startErrorNumber(launcher.program()));
    return waitAndRead(process, wait, arguments, output);
}

qint32 runProcessAndWait(const ToolCommand& command, const Yield& yield)
{
    CommandWait wait(yield);
    return runProcess(command, wait);
}

qint32 runProcessAndWaitWithProgress(const ToolCommand& command, ProgressBar* bar,
                                     const QString& text, qint32 value, qint32 count,
                                     const Yield& yield)
{
    CommandWait wait(yield, bar, text, value, count);
    return runProcess(command, wait);
}

} // namespace pantilo
