#pragma once

#include "engine/host/yield.h"
#include "engine/tool/toolcommand.h"

#include <memory>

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
class ExifToolRunner : public ToolRunner {
public:
    explicit ExifToolRunner(Yield yield = processPendingEvents);
    ~ExifToolRunner() override;
    ExifToolRunner(const ExifToolRunner&) = delete;
    ExifToolRunner& operator=(const ExifToolRunner&) = delete;

    // Results: the exit code of a command run as its own process, or a start error's
    // number + 0x80040000; 0 for a command carried out by the session, which reports none.
    qint32 runAndWait(const ToolCommand& command, std::optional<int> windowStyle) override;
    qint32 runAndWaitWithProgress(const ToolCommand& command, std::optional<int> windowStyle,
                                  ProgressBar* bar, const QString& text, qint32 value,
                                  qint32 count) override;
    // Ends the session (asks the tool to stop, ends it when it does not) and forgets the
    // fallback, so the next run starts a session again.
    void finish() override;

    // Off: one process per command, the way the session is measured against.
    void setSessionAllowed(bool allowed) { m_sessionAllowed = allowed; }
    // The process id of the running session; 0 when none runs.
    qint64 sessionProcessId() const;

private:
    bool runInSession(const ToolCommand& command, CommandWait& wait);
    bool startSession(const QString& program);

    Yield m_yield;
    bool m_sessionAllowed = true;
    bool m_sessionFailed = false;
    std::unique_ptr<ExifToolSession> m_session;
    std::unique_ptr<SourceAliases> m_aliases;
};

// Whether the tool's argument file carries the text as one unchanged argument: it reads a
// line per argument, drops empty lines and lines that begin with "#", strips white space at
// the start, and rewrites an option-like "-name = value".
bool argumentFileCanCarry(const QString& argument);

} // namespace pantilo
