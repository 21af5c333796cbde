/*
 * Sends a run's commands to a kept-open ExifToolSession, or to a process of their own, and gives
 * sessions up when they fail. startOwn starts lane 0 on first need, and idleLane starts lane 1 at
 * most once. Once m_failed is set, nothing shown clears it.
 */
#include "engine/tool/toolsessions.h"

#include <QRegularExpression>

#include <algorithm>

namespace pantilo {

bool argumentFileCanCarry(const QString& argument)
{
    // Matches option forms the argument file would rewrite, e.g. "-Title = a", "-XMP:Title+=b" or
    // "-Comment#=".
    static const QRegularExpression rewrittenOption(QStringLiteral("^-[-:\\w]+#?\\s*[-+<]?="));
    // Matches arguments that frame session commands, such as "-execute", "-execute3", "-stay_open"
    // or "-@", in any case.
    static const QRegularExpression framing(QStringLiteral("^-(execute\\d*|stay_open|@)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The file reads one argument per line and drops empty lines, so such text would not arrive as
    // one unchanged argument.
    if (argument.isEmpty() || argument.contains(u'\n') || argument.contains(u'\r'))
        return false;
    if (argument.front().isSpace() || argument.front() == u'#')
        return false;
    return !rewrittenOption.match(argument).hasMatch() && !framing.match(argument).hasMatch();
}

ToolSessions::ToolSessions(const QString& program, bool allowed)
    : m_launcher(program), m_allowed(allowed)
{
}

bool ToolSessions::startOwn()
{
    if (!m_allowed || m_failed)
        return false;
    // An existing session is not restarted; this only reports whether it still runs.
    if (m_own)
        return m_own->running();
    m_own = std::make_unique<ExifToolSession>();
    if (m_own->start(m_launcher))
        return true;
    m_own.reset();
    // A start that fails turns off sessions for the rest of the run.
    m_failed = true;
    return false;
}

bool ToolSessions::usable() const
{
    return m_allowed && !m_failed && m_own && m_own->running();
}

ExifToolSession* ToolSessions::lane(int lane) const
{
    if (lane == 0)
        return m_own.get();
    return lane == 1 ? m_second.get() : nullptr;
}

int ToolSessions::idleLane(const std::function<bool(int)>& busy)
{
    if (!usable())
        return -1;
    if (!busy(0))
        return 0;
    // Tried only once: after a failed start the lane stays null and is not started again.
    if (!m_second && !m_secondTried) {
        m_secondTried = true;
        m_second = std::make_unique<ExifToolSession>();
        if (!m_second->start(m_launcher))
            m_second.reset();
    }
    return m_second && m_second->running() && !busy(1) ? 1 : -1;
}

ToolSessions::Outcome ToolSessions::runInSession(const QStringList& arguments, CommandWait& wait,
                                                 QByteArray* output)
{
    if (!m_allowed || m_failed
        || !std::all_of(arguments.cbegin(), arguments.cend(), argumentFileCanCarry))
        return Outcome::NotCarried;
    if (!m_own && !startOwn())
        return Outcome::NotCarried;
    // The flag says whether the session should keep what the command prints.
    const int serial = m_own->send(arguments, output != nullptr);
    if (m_own->wait(serial, wait)) {
        if (output)
            *output = m_own->takeOutput(serial);
        return Outcome::Done;
    }
    // After any failed wait the session is dropped and all later commands are not carried.
    m_failed = true;
    m_own.reset();
    return wait.timedOut() ? Outcome::TimedOut : Outcome::Died;
}

qint32 ToolSessions::runProcess(const QStringList& arguments, CommandWait& wait,
                                QByteArray* output) const
{
    return runToolProcess(m_launcher, arguments, wait, output);
}

void ToolSessions::close()
{
    m_own.reset();
    m_second.reset();
}

} // namespace pantilo
