#pragma once

#include "engine/tool/processwait.h"
#include "engine/tool/toollauncher.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pantilo {

// How long a session may take to stop when asked before it is ended.
inline constexpr int SessionCloseMilliseconds = 3000;

// One tool process reading its commands from its standard input ("-stay_open True -@ -":
// a line per argument, each command ended by "-execute<N>" and answered by the line
// "{ready<N>}"; the numbers start at a random point).
// Commands may be sent ahead of their answers; the tool carries them out in order.
class ExifToolSession {
public:
    ExifToolSession() = default;
    ~ExifToolSession();
    ExifToolSession(const ExifToolSession&) = delete;
    ExifToolSession& operator=(const ExifToolSession&) = delete;

    // Starts the tool; false when it cannot be started.
    bool start(const ToolLauncher& launcher);

    qint64 processId() const;
    bool running() const;

    // Sends a command without waiting; returns its number. What it prints (its errors
    // included) is kept when asked.
    int send(const QStringList& arguments, bool keepOutput = false);
    // Whether the command of that number has been carried out, by what arrived so far.
    bool isDone(int serial);
    int lastSent() const { return m_serial; }
    // Waits until the command of that number is done; false when the session ended first,
    // or was ended because the wait was stopped (requestStopNow) or ran past its time limit.
    bool wait(int serial, CommandWait& wait);
    QByteArray takeOutput(int serial) { return m_kept.take(serial); }

    // Asks the tool to stop, and ends it when it does not within SessionCloseMilliseconds.
    void close();

private:
    void readMarks();
    void waitForOutput(int serial, int milliseconds);

    QProcess m_process;
    QByteArray m_output;           // arrived, not yet read up to its last mark
    QHash<int, QByteArray> m_kept; // what the commands asked for printed
    int m_serial = 0;              // the number of the last command sent
    int m_done = 0;                // the number of the last command carried out
};

} // namespace pantilo
