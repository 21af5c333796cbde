#include "engine/tool/exiftoolrunner.h"

#include "engine/tool/processwait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace pantilo {

namespace {

// How long a session may take to stop when asked before it is ended.
constexpr int SessionCloseMilliseconds = 3000;

bool isTagsFromFileOption(const QString& argument)
{
    return argument.compare(QStringLiteral("-tagsFromFile"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool argumentFileCanCarry(const QString& argument)
{
    static const QRegularExpression rewrittenOption(QStringLiteral("^-[-:\\w]+#?\\s*[-+<]?="));
    static const QRegularExpression framing(QStringLiteral("^-(execute\\d*|stay_open|@)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (argument.isEmpty() || argument.contains(u'\n') || argument.contains(u'\r'))
        return false;
    if (argument.front().isSpace() || argument.front() == u'#')
        return false;
    return !rewrittenOption.match(argument).hasMatch() && !framing.match(argument).hasMatch();
}

// ExifTool reads "%d", "%f", "%e" and the like in a -tagsFromFile source name as parts of
// the target's name, and has no escape for a literal "%" ("%%d" still reads as "%" and
// "%d"). A source whose name holds a "%" is therefore handed over as a symbolic link with a
// plain name, in a folder of the run's own that finish() removes.
class SourceAliases {
public:
    ToolCommand withPlainSource(const ToolCommand& command)
    {
        ToolCommand plain = command;
        for (qsizetype i = 1; i < plain.arguments.size(); ++i) {
            if (isTagsFromFileOption(plain.arguments[i - 1]) && plain.arguments[i].contains(u'%'))
                plain.arguments[i] = aliasFor(plain.arguments[i]);
        }
        return plain;
    }

private:
    QString aliasFor(const QString& source)
    {
        const auto known = m_aliases.constFind(source);
        if (known != m_aliases.cend())
            return *known;
        if (!m_folder)
            m_folder = std::make_unique<QTemporaryDir>();
        if (!m_folder->isValid() || m_folder->path().contains(u'%'))
            return source;
        // The tool may tell some formats by their extension: keep it, letters and digits only.
        QString suffix = QFileInfo(source).suffix();
        suffix.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        const QString alias =
            m_folder->filePath(QStringLiteral("source%1.%2").arg(m_aliases.size() + 1).arg(suffix));
        if (!QFile::link(QFileInfo(source).absoluteFilePath(), alias))
            return source;
        m_aliases.insert(source, alias);
        return alias;
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, QString> m_aliases;
};

// One tool process reading its commands from its standard input.
class ExifToolSession {
public:
    ~ExifToolSession() { close(); }

    bool start(const QString& program)
    {
        m_program = program;
        // What the tool says on its error channel is not needed, and must not fill a pipe.
        m_process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
        // A session outliving the program would spin at the end of its input forever.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        m_process.start(program, {QStringLiteral("-stay_open"), QStringLiteral("True"),
                                  QStringLiteral("-@"), QStringLiteral("-")});
        return m_process.waitForStarted(-1);
    }

    const QString& program() const
    {
        return m_program;
    }
    qint64 processId() const
    {
        return running() ? m_process.processId() : 0;
    }

    // Sends the command and waits for its ready mark; false when the session ended first.
    bool execute(const QStringList& arguments, CommandWait& wait)
    {
        const QByteArray serial = QByteArray::number(++m_serial);
        const QByteArray mark = "{ready" + serial + '}';
        QByteArray lines;
        for (const QString& argument : arguments)
            lines += QFile::encodeName(argument) + '\n';
        m_process.write(lines + "-execute" + serial + '\n');
        bool ready = false;
        wait.run(
            [&] {
                ready = ready || takeMark(mark);
                return ready || !running();
            },
            [&](int milliseconds) { waitForOutput(mark, milliseconds); });
        return ready;
    }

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
    bool running() const
    {
        return m_process.state() != QProcess::NotRunning;
    }

    bool takeMark(const QByteArray& mark)
    {
        m_output += m_process.readAllStandardOutput();
        const qsizetype at = m_output.indexOf(mark);
        if (at < 0)
            return false;
        m_output.remove(0, at + mark.size());
        return true;
    }

    // Sleeps up to the given time, waking as soon as the mark has arrived or the session ended.
    void waitForOutput(const QByteArray& mark, int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (running() && !deadline.hasExpired()) {
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains(mark))
                return;
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        }
    }

    QProcess m_process;
    QString m_program;
    QByteArray m_output;
    int m_serial = 0;
};

ExifToolRunner::ExifToolRunner(Yield yield)
    : m_yield(std::move(yield)), m_aliases(std::make_unique<SourceAliases>())
{
}

ExifToolRunner::~ExifToolRunner() = default;

qint32 ExifToolRunner::runAndWait(const ToolCommand& command, std::optional<int> windowStyle)
{
    const ToolCommand plain = m_aliases->withPlainSource(command);
    CommandWait wait(m_yield);
    if (runInSession(plain, wait))
        return 0;
    return runProcessAndWait(plain, windowStyle, m_yield);
}

qint32 ExifToolRunner::runAndWaitWithProgress(const ToolCommand& command,
                                              std::optional<int> windowStyle, ProgressBar* bar,
                                              const QString& text, qint32 value, qint32 count)
{
    const ToolCommand plain = m_aliases->withPlainSource(command);
    CommandWait wait(m_yield, bar, text, value, count);
    if (runInSession(plain, wait))
        return 0;
    return runProcessAndWaitWithProgress(plain, windowStyle, bar, text, value, count, m_yield);
}

void ExifToolRunner::finish()
{
    m_session.reset();
    m_sessionFailed = false;
    m_aliases = std::make_unique<SourceAliases>();
}

qint64 ExifToolRunner::sessionProcessId() const
{
    return m_session ? m_session->processId() : 0;
}

bool ExifToolRunner::runInSession(const ToolCommand& command, CommandWait& wait)
{
    if (!m_sessionAllowed || m_sessionFailed)
        return false;
    if (!std::all_of(command.arguments.cbegin(), command.arguments.cend(), argumentFileCanCarry))
        return false;
    if (!m_session && !startSession(command.program))
        return false;
    if (m_session->program() != command.program)
        return false;
    if (m_session->execute(command.arguments, wait))
        return true;
    m_sessionFailed = true; // it died: the command goes again, as a process of its own
    m_session.reset();
    return false;
}

bool ExifToolRunner::startSession(const QString& program)
{
    m_session = std::make_unique<ExifToolSession>();
    if (m_session->start(program))
        return true;
    m_session.reset();
    m_sessionFailed = true;
    return false;
}

} // namespace pantilo
