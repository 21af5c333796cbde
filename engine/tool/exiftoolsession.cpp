#include "engine/tool/exiftoolsession.h"

#include "engine/platform/nativepath.h"
#include "engine/platform/stopnow.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

namespace pantilo {

namespace {

// Where a session's command numbers start: far from any small number a name may carry, with
// room for a billion commands below the largest int.
int firstSerialBase()
{
    return int(QRandomGenerator::global()->bounded(1000000, 1000000000));
}

} // namespace

bool ExifToolSession::start(const ToolLauncher& launcher)
{
    if (launcher.problem() != 0)
        return false;
    // What the tool says on its error channel comes before the mark of the command it is
    // about: the tool answers each command only once it is through with it.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A session outliving the program would spin at the end of its input forever. In a
    // process group of its own, a Ctrl+C typed at a terminal reaches only Pantilo, which
    // stops after the piece in hand, instead of ending the tool in the middle of a write.
    launcher.prepare(m_process, true);
    m_serial = m_done = firstSerialBase();
    m_process.start(launcher.program(),
                    launcher.arguments({QStringLiteral("-stay_open"), QStringLiteral("True"),
                                        QStringLiteral("-@"), QStringLiteral("-")}));
    return m_process.waitForStarted(-1);
}

ExifToolSession::~ExifToolSession()
{
    close();
}

qint64 ExifToolSession::processId() const
{
    return running() ? m_process.processId() : 0;
}

bool ExifToolSession::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

int ExifToolSession::send(const QStringList& arguments, bool keepOutput)
{
    const int serial = ++m_serial;
    QByteArray lines;
    for (const QString& argument : arguments)
        lines += nativePath(argument) + '\n'; // a name's own bytes, UTF-8 or not
    m_process.write(lines + "-execute" + QByteArray::number(serial) + '\n');
    if (keepOutput)
        m_kept.insert(serial, QByteArray());
    return serial;
}

bool ExifToolSession::isDone(int serial)
{
    readMarks();
    return m_done >= serial;
}

bool ExifToolSession::wait(int serial, CommandWait& wait)
{
    wait.run([&] { return isDone(serial) || !running(); },
             [&](int milliseconds) { waitForOutput(serial, milliseconds); });
    // Asked to stop now, or past the time limit: the commands in hand are dropped.
    if ((wait.stopped() || wait.timedOut()) && running()) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    return isDone(serial);
}

void ExifToolSession::close()
{
    if (!running())
        return;
    m_process.write("-stay_open\nFalse\n");
    m_process.closeWriteChannel();
    // After a request to stop now, the command in hand is not waited for.
    if (!m_process.waitForFinished(stopNowRequested() ? 0 : SessionCloseMilliseconds)) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

// Takes every end line that has arrived, with the output before it. The tool carries out the
// commands in order, so the only end line due is the next command's, "{ready<N>}" alone on
// its line: what a warning repeats of a name or a value ("shot{ready9999}.png", a value
// holding a line "{ready2}") ends nothing, and as the numbers start at a random point, no
// file can hold the line that is due.
void ExifToolSession::readMarks()
{
    m_output += m_process.readAllStandardOutput();
    while (m_done < m_serial) {
        const QByteArray mark = "{ready" + QByteArray::number(m_done + 1) + "}\n";
        qsizetype at = m_output.startsWith(mark) ? 0 : m_output.indexOf('\n' + mark);
        if (at < 0)
            return;
        if (at > 0)
            ++at; // past the line break that ends the output before it
        if (m_kept.contains(m_done + 1))
            m_kept[m_done + 1] = m_output.left(at);
        m_output.remove(0, at + mark.size());
        ++m_done;
    }
}

// Sleeps up to the given time, waking as soon as the command is done or the session ended.
void ExifToolSession::waitForOutput(int serial, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (running() && !deadline.hasExpired()) {
        if (isDone(serial))
            return;
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    }
}

} // namespace pantilo
