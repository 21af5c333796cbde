#include "engine/tool/exiftoolsession.h"

#include "engine/platform/nativepath.h"
#include "engine/platform/stopnow.h"

#include <QDeadlineTimer>

namespace pantilo {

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
    if (wait.stopped() && running()) { // asked to stop now: the commands in hand are dropped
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

// Takes every "{ready<N>}" mark that has arrived, with the output before it.
void ExifToolSession::readMarks()
{
    m_output += m_process.readAllStandardOutput();
    for (;;) {
        const qsizetype at = m_output.indexOf("{ready");
        const qsizetype end = at < 0 ? -1 : m_output.indexOf('}', at);
        if (end < 0)
            return;
        bool isNumber = false;
        const int serial = m_output.mid(at + 6, end - at - 6).toInt(&isNumber);
        if (isNumber) {
            if (m_kept.contains(serial))
                m_kept[serial] = m_output.left(at);
            m_done = qMax(m_done, serial);
        }
        m_output.remove(0, end + 1);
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
