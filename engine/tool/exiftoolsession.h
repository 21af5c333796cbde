#pragma once

#include "engine/tool/processwait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pantilo {

// How long a session may take to stop when asked before it is ended.
inline constexpr int SessionCloseMilliseconds = 3000;

// One tool process reading its commands from its standard input. Commands may be sent
// ahead of their answers; the tool carries them out in order and marks the end of each.
class ExifToolSession {
public:
    ~ExifToolSession() { close(); }

    // Starts the tool; false when it cannot be started.
    bool start(const QString& program);

    const QString& program() const { return m_program; }
    qint64 processId() const { return running() ? m_process.processId() : 0; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // Sends a command without waiting; returns its number. What it prints is kept when asked.
    int send(const QStringList& arguments, bool keepOutput = false)
    {
        const int serial = ++m_serial;
        QByteArray lines;
        for (const QString& argument : arguments)
            lines += QFile::encodeName(argument) + '\n';
        m_process.write(lines + "-execute" + QByteArray::number(serial) + '\n');
        if (keepOutput)
            m_kept.insert(serial, QByteArray());
        return serial;
    }

    // Whether the command of that number has been carried out, by what arrived so far.
    bool isDone(int serial)
    {
        readMarks();
        return m_done >= serial;
    }
    int lastSent() const { return m_serial; }

    // Waits until the command of that number is done; false when the session ended first.
    bool wait(int serial, CommandWait& wait)
    {
        wait.run([&] { return isDone(serial) || !running(); },
                 [&](int milliseconds) { waitForOutput(serial, milliseconds); });
        return isDone(serial);
    }

    QByteArray takeOutput(int serial) { return m_kept.take(serial); }

    void close()
    {
        if (!running())
            return;
        m_process.write("-stay_open\nFalse\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(SessionCloseMilliseconds)) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

private:
    // Takes every "{ready<N>}" mark that has arrived, with the output before it.
    void readMarks()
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
    void waitForOutput(int serial, int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (running() && !deadline.hasExpired()) {
            if (isDone(serial))
                return;
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        }
    }

    QProcess m_process;
    QString m_program;
    QByteArray m_output;
    QHash<int, QByteArray> m_kept;
    int m_serial = 0;
    int m_done = 0;
};

} // namespace pantilo
