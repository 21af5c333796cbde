#pragma once

#include "engine/tool/exiftoolsession.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pantilo {

// The tool processes of one run. Starting ExifTool costs far more than copying the tags of
// one piece, so the run's commands go to one session kept open from the run's beginning to
// its end, and batches may go to a second one (the machine's other core) while the first is
// busy. A command the argument file cannot carry (a line break in a path, say) runs as a
// process of its own; once a session could not start or died, so does every later command
// of the run. Every start goes through the run's ToolLauncher, which holds the tool's folder
// from the run's beginning to its end.
class ToolSessions {
public:
    ToolSessions(const QString& program, bool allowed);

    const QString& program() const { return m_launcher.toolPath(); }
    // The tool's folder as every start of the tool reaches it.
    QString toolFolder() const { return m_launcher.heldFolder(); }
    // Starts the run's own session when none is there yet; whether it runs.
    bool startOwn();
    // Whether the run's own session takes commands.
    bool usable() const;
    // The session of a lane (0 the run's own, 1 the second); null when it has none.
    ExifToolSession* lane(int lane) const;
    // A lane not busy, the second session started the first time it is asked for; -1 when
    // there is none.
    int idleLane(const std::function<bool(int)>& busy);

    enum class Outcome { Done, NotCarried, Died, TimedOut };
    // Runs the command in the run's own session and waits for it; what it prints goes to
    // output when given. A session that died meanwhile is given up, and so is one ended
    // because the command ran past the wait's time limit.
    Outcome runInSession(const QStringList& arguments, CommandWait& wait, QByteArray* output);
    // Runs the command as a process of its own; its exit code, or a start error's result.
    qint32 runProcess(const QStringList& arguments, CommandWait& wait,
                      QByteArray* output = nullptr) const;
    // Every later command goes as a process of its own.
    void giveUp() { m_failed = true; }

    // The sources a tag copy from which ran past its time limit: the tool is not given them
    // again in this run, as it would only take as long again.
    void tookTooLong(const QString& source) { m_tooSlow.insert(source); }
    bool tooSlow(const QString& source) const { return m_tooSlow.contains(source); }

    qint64 processId() const { return m_own ? m_own->processId() : 0; }
    // Ends both sessions (asks the tool to stop, ends it when it does not).
    void close();

private:
    ToolLauncher m_launcher; // the tool's folder held for the whole run
    bool m_allowed = true;   // off: one process per command
    bool m_failed = false;   // a session could not start or died
    std::unique_ptr<ExifToolSession> m_own;
    std::unique_ptr<ExifToolSession> m_second;
    bool m_secondTried = false;
    QSet<QString> m_tooSlow; // see tookTooLong
};

// Whether the tool's argument file carries the text as one unchanged argument: it reads a
// line per argument, drops empty lines and lines that begin with "#", strips white space at
// the start, and rewrites an option-like "-name = value".
bool argumentFileCanCarry(const QString& argument);

} // namespace pantilo
