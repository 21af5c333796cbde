#include "engine/tool/exiftoolrunner.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/tool/exifsummary.h"
#include "engine/tool/exiftoolsession.h"
#include "engine/tool/processwait.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace pantilo {

namespace {

bool isTagsFromFileOption(const QString& argument)
{
    return argument.compare(QStringLiteral("-tagsFromFile"), Qt::CaseInsensitive) == 0;
}

bool isBackupDeleteOption(const QString& argument)
{
    return argument.compare(QStringLiteral("-delete_original!"), Qt::CaseInsensitive) == 0;
}

// The source and piece of a tag copy as tagCopyCommand makes it.
struct TagCopy {
    QString source;
    QString piece;
};

std::optional<TagCopy> tagCopyOf(const ToolCommand& command)
{
    const QStringList& arguments = command.arguments;
    if (arguments.size() != 3 || !isTagsFromFileOption(arguments[0]))
        return std::nullopt;
    return TagCopy{arguments[1], arguments[2]};
}

// The piece of a backup delete as backupDeleteCommand makes it.
std::optional<QString> backupDeleteOf(const ToolCommand& command)
{
    const QStringList& arguments = command.arguments;
    if (arguments.size() != 2 || !isBackupDeleteOption(arguments[0]))
        return std::nullopt;
    return arguments[1];
}

bool allCarried(const QStringList& arguments)
{
    return std::all_of(arguments.cbegin(), arguments.cend(), argumentFileCanCarry);
}

// What tells a file that the tool wrote from one it left alone: it writes a new file
// and renames it into place.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;
    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && inode == other.inode && size == other.size
               && modified == other.modified;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

FileStamp fileStamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_ino, info.st_size,
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// What the tool leaves beside a piece when it is stopped in the middle of a command: its
// temporary file, and the backup that the backup delete would have removed. A backup with
// no piece beside it is the piece itself, caught between the tool's two renames.
void removeLeftoversOf(const QString& piece)
{
    QFile::remove(piece + QStringLiteral("_exiftool_tmp"));
    const QString backup = piece + QStringLiteral("_original");
    if (!QFileInfo(backup).isFile())
        return;
    if (QFileInfo::exists(piece))
        QFile::remove(backup);
    else
        QFile::rename(backup, piece);
}

ToolCommand commandOf(const QString& program, const QStringList& arguments)
{
    return ToolCommand{QString(), program, arguments};
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

// The first piece of a source goes ahead when the tool's session can take it and what the
// tool does to it can be put on the later pieces.
struct ExifToolRunner::FirstPiece {
    QString piece;
    QByteArray before; // its bytes before the tool wrote it
    FileStamp stamp;
    QStringList waiting; // the later pieces of the source, waiting for what the tool did
};

ExifToolRunner::ExifToolRunner(Yield yield)
    : m_yield(std::move(yield)), m_aliases(std::make_unique<SourceAliases>())
{
}

ExifToolRunner::~ExifToolRunner()
{
    // Destroyed in the middle of a run (the program ends): the queued pieces still get their
    // tags, without yielding to a window that is gone or touching its bar.
    m_yield = [] {};
    m_quiet = true;
    try {
        complete();
    } catch (...) {
        m_session.reset();
        m_helper.reset();
        removeLeftovers();
    }
}

qint32 ExifToolRunner::runAndWait(const ToolCommand& command, std::optional<int> windowStyle)
{
    [[maybe_unused]] const int style = normalisedWindowStyle(windowStyle);
    const ToolCommand plain = m_aliases->withPlainSource(command);
    const std::optional<QString> piece = backupDeleteOf(plain);
    if (piece && m_batched.contains(*piece)) // its batch deletes the backup
        return 0;
    if (!piece)
        settle();
    const qint32 result = execute(plain.program, plain.arguments, false);
    if (piece)
        m_unsettled.remove(*piece);
    return result;
}

qint32 ExifToolRunner::runAndWaitWithProgress(const ToolCommand& command,
                                              std::optional<int> windowStyle, ProgressBar* bar,
                                              const QString& text, qint32 value, qint32 count)
{
    [[maybe_unused]] const int style = normalisedWindowStyle(windowStyle);
    m_progress = Progress{bar, text, value, count};
    const ToolCommand plain = m_aliases->withPlainSource(command);
    const std::optional<TagCopy> copy = tagCopyOf(plain);
    if (!copy) {
        settle();
        return execute(plain.program, plain.arguments, true);
    }
    retireFinishedBatches();
    takeFirstPieceResult();
    if (copiedHeader(plain.program, copy->source, copy->piece)
        || awaitFirstPiece(plain.program, copy->source, copy->piece))
        return 0;
    if (canQueue(plain.program, copy->source, copy->piece)) {
        m_queued << copy->piece;
        m_batched.insert(copy->piece);
        dispatchIfIdle();
        return 0;
    }
    settle();
    if (canSendAhead(plain.program, copy->source, copy->piece)) {
        sendFirstPieceAhead(plain.program, copy->source, copy->piece);
        return 0;
    }
    return copyOnePiece(plain, copy->source, copy->piece);
}

void ExifToolRunner::finish()
{
    const Yield yield = m_yield;
    const auto restore = qScopeGuard([&] {
        m_yield = yield;
        m_quiet = false;
    });
    // Called while an error is handled, the window is gone: yielding would raise it again.
    if (std::current_exception()) {
        m_yield = [] {};
        m_quiet = true;
    }
    try {
        complete();
    } catch (const RuntimeError&) {
        // Nothing can show it at this point of the run; the work itself was carried out.
        m_yield = [] {};
        m_quiet = true;
        complete();
    }
}

void ExifToolRunner::complete()
{
    settle();
    m_session.reset();
    m_helper.reset();
    m_helperTried = false;
    removeLeftovers();
    m_sessionFailed = false;
    m_aliases = std::make_unique<SourceAliases>();
    m_program.clear();
    m_source.clear();
    m_sourceDescribesWholePicture = false;
    m_firstPieceTagged = false;
    m_headerCopy.reset();
    m_firstPiece.reset();
    m_standInFolder.reset();
    m_batched.clear();
}

void ExifToolRunner::prepare(const QString& program)
{
    if (m_sessionAllowed && !m_sessionFailed && !m_session)
        startSession(program);
}

void ExifToolRunner::copyTagsAhead(const ToolCommand& tagCopy, const QByteArray& standIn)
{
    const ToolCommand plain = m_aliases->withPlainSource(tagCopy);
    const std::optional<TagCopy> copy = tagCopyOf(plain);
    if (!copy || alreadyAhead(plain.program, copy->source, standIn))
        return;
    // The bar shows the new entry by now: waits here leave it alone.
    const bool quiet = m_quiet;
    const auto restore = qScopeGuard([&] { m_quiet = quiet; });
    m_quiet = true;
    // The previous source's pieces first, as their commands came; a stand-in of this source
    // still with the tool is simply followed by this one.
    if (!m_firstPiece || plain.program != m_program || copy->source != m_source
        || !m_firstPiece->waiting.isEmpty())
        settle();
    const QString standInPath = writeStandIn(standIn);
    if (!standInPath.isEmpty() && canSendAhead(plain.program, copy->source, standInPath))
        sendFirstPieceAhead(plain.program, copy->source, standInPath);
}

// Whether a stand-in that opens as this one does is with the tool already, or was.
bool ExifToolRunner::alreadyAhead(const QString& program, const QString& source,
                                  const QByteArray& standIn) const
{
    const QByteArray opening = standIn.left(jpegOpeningLength(standIn));
    if (opening.isEmpty() || program != m_program || source != m_source)
        return false;
    if (m_firstPiece)
        return m_firstPiece->before.left(jpegOpeningLength(m_firstPiece->before)) == opening;
    return m_headerCopy && m_headerCopy->replaces(opening);
}

// The stand-in in a folder of the runner's own, under a name of its own (one may still be
// with the tool); empty when it cannot be written.
QString ExifToolRunner::writeStandIn(const QByteArray& standIn)
{
    if (!m_standInFolder)
        m_standInFolder = std::make_unique<QTemporaryDir>();
    if (!m_standInFolder->isValid())
        return {};
    const QString path =
        m_standInFolder->filePath(QStringLiteral("standin%1.jpg").arg(++m_standInCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(standIn) != standIn.size())
        return {};
    return path;
}

qint64 ExifToolRunner::sessionProcessId() const
{
    return m_session ? m_session->processId() : 0;
}

CommandWait ExifToolRunner::makeWait(bool withProgress) const
{
    if (!withProgress || m_quiet)
        return CommandWait(m_yield);
    return CommandWait(m_yield, m_progress.bar, m_progress.text, m_progress.value,
                       m_progress.count);
}

qint32 ExifToolRunner::execute(const QString& program, const QStringList& arguments,
                               bool withProgress, QByteArray* output)
{
    CommandWait wait = makeWait(withProgress);
    if (runInSession(program, arguments, wait, output))
        return 0;
    CommandWait processWait = makeWait(withProgress);
    return runProcess(commandOf(program, arguments), processWait, output);
}

bool ExifToolRunner::runInSession(const QString& program, const QStringList& arguments,
                                  CommandWait& wait, QByteArray* output)
{
    if (!m_sessionAllowed || m_sessionFailed || !allCarried(arguments))
        return false;
    if (!m_session && !startSession(program))
        return false;
    if (m_session->program() != program)
        return false;
    const int serial = m_session->send(arguments, output != nullptr);
    if (m_session->wait(serial, wait)) {
        if (output)
            *output = m_session->takeOutput(serial);
        retireFinishedBatches();
        return true;
    }
    m_sessionFailed = true; // it died: the command goes again, as a process of its own
    m_session.reset();
    // A tool that died in the middle of writing the piece leaves its temporary file, which
    // would make the tool refuse the piece when the command goes again.
    if (!arguments.isEmpty() && m_unsettled.contains(arguments.last()))
        removeLeftoversOf(arguments.last());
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

bool ExifToolRunner::sessionUsable(const QString& program) const
{
    return m_sessionAllowed && !m_sessionFailed && m_session && m_session->running()
           && m_session->program() == program;
}

void ExifToolRunner::beginSource(const QString& program, const QString& source)
{
    m_program = program;
    m_source = source;
    m_sourceDescribesWholePicture = jpegExifSummary(source).describesTheWholePicture();
    m_firstPieceTagged = false;
    m_headerCopy.reset();
}

QStringList ExifToolRunner::tagCopyArguments(const QString& source, const QStringList& pieces) const
{
    if (m_leavingOut)
        return pieceTagCopyArguments(source, pieces, m_sourceDescribesWholePicture);
    return QStringList{QStringLiteral("-tagsFromFile"), source} + pieces;
}

// The first piece of a source (and any piece that cannot join a batch) gets its own copy;
// its backup delete follows as the run's own command.
qint32 ExifToolRunner::copyOnePiece(const ToolCommand& command, const QString& source,
                                    const QString& piece)
{
    if (command.program != m_program || source != m_source)
        beginSource(command.program, source);
    m_batched.remove(piece);
    m_unsettled.insert(piece);
    const bool learning =
        !m_firstPieceTagged && m_batching && m_copyingHeaders && hasJpegSignature(piece);
    const FirstPiece seen = observe(piece, learning);
    const qint32 result = execute(command.program, tagCopyArguments(source, {piece}), true);
    if (learnFrom(seen))
        m_firstPieceTagged = true;
    return result;
}

// The piece as it is before the tool writes it; its bytes kept only when asked.
ExifToolRunner::FirstPiece ExifToolRunner::observe(const QString& piece, bool keepingBytes)
{
    return FirstPiece{piece, keepingBytes ? contentsOf(piece) : QByteArray(), fileStamp(piece), {}};
}

// False when the tool wrote nothing to the piece; otherwise what it wrote there is learnt for
// the later pieces, when the piece's bytes before it were kept. (The tool has renamed its new
// file into place; the old one is its backup until deleted.)
bool ExifToolRunner::learnFrom(const FirstPiece& first)
{
    if (fileStamp(first.piece) == first.stamp)
        return false;
    if (!first.before.isEmpty())
        m_headerCopy = JpegHeaderCopy::learn(first.before, contentsOf(first.piece));
    return true;
}

// True when the piece took the tags the tool gave the first piece of its source.
bool ExifToolRunner::copiedHeader(const QString& program, const QString& source,
                                  const QString& piece)
{
    if (!m_headerCopy || program != m_program || source != m_source || m_batched.contains(piece))
        return false;
    if (!m_headerCopy->applyTo(piece))
        return false;
    m_batched.insert(piece); // it has no backup to delete
    return true;
}

bool ExifToolRunner::canSendAhead(const QString& program, const QString& source,
                                  const QString& piece)
{
    if (!m_batching || !m_copyingHeaders || !m_sessionAllowed || m_sessionFailed
        || !argumentFileCanCarry(source) || !argumentFileCanCarry(piece)
        || !hasJpegSignature(piece))
        return false;
    if (!m_session && !startSession(program))
        return false;
    return m_session->running() && m_session->program() == program;
}

void ExifToolRunner::sendFirstPieceAhead(const QString& program, const QString& source,
                                         const QString& piece)
{
    auto first = std::make_unique<FirstPiece>(observe(piece, true));
    beginSource(program, source);
    m_firstPieceTagged = true;
    m_firstPiece = std::move(first);
    sendBatch(0, {piece}, true);
}

// A later piece of the source whose first piece is still with the tool waits for it.
bool ExifToolRunner::awaitFirstPiece(const QString& program, const QString& source,
                                     const QString& piece)
{
    if (!m_firstPiece || program != m_program || source != m_source || m_batched.contains(piece))
        return false;
    m_firstPiece->waiting << piece;
    m_batched.insert(piece);
    return true;
}

// Once the first piece sent ahead has its tags, the pieces that waited for it take the same
// segments, or else are queued for the tool.
void ExifToolRunner::takeFirstPieceResult()
{
    const bool pending = std::any_of(m_inFlight.cbegin(), m_inFlight.cend(),
                                     [](const Batch& batch) { return batch.firstPiece; });
    if (!m_firstPiece || pending)
        return;
    const std::unique_ptr<FirstPiece> first = std::move(m_firstPiece);
    if (!learnFrom(*first)) {
        // The tool wrote nothing there: each piece gets its own two commands, in order. A
        // wait left by an error leaves the rest queued, so that finish() still tags them.
        m_firstPieceTagged = false;
        qsizetype done = 0;
        const auto queueTheRest = qScopeGuard([&] {
            for (qsizetype i = done; i < first->waiting.size(); ++i) {
                m_batched.insert(first->waiting[i]);
                m_queued << first->waiting[i];
            }
        });
        for (; done < first->waiting.size(); ++done) {
            const QString& piece = first->waiting[done];
            m_batched.remove(piece);
            copyOnePiece(commandOf(m_program, {}), m_source, piece);
            execute(m_program, {QStringLiteral("-delete_original!"), piece}, false);
            m_unsettled.remove(piece);
        }
        return;
    }
    for (const QString& piece : first->waiting) {
        if (!m_headerCopy || !m_headerCopy->applyTo(piece))
            m_queued << piece;
    }
    dispatchIfIdle();
}

bool ExifToolRunner::canQueue(const QString& program, const QString& source,
                              const QString& piece) const
{
    return m_batching && m_firstPieceTagged && program == m_program && source == m_source
           && sessionUsable(program) && argumentFileCanCarry(source) && argumentFileCanCarry(piece)
           && !m_batched.contains(piece);
}

ExifToolSession* ExifToolRunner::sessionOf(int lane) const
{
    if (lane == 0)
        return m_session.get();
    return lane == 1 ? m_helper.get() : nullptr;
}

bool ExifToolRunner::laneBusy(int lane) const
{
    return std::any_of(m_inFlight.cbegin(), m_inFlight.cend(),
                       [lane](const Batch& batch) { return batch.lane == lane; });
}

// A session with no batch in flight: the run's own, or a second one (the machine's other
// core) started when the first is busy and pieces are waiting. -1 when there is none.
int ExifToolRunner::idleLane()
{
    if (!sessionUsable(m_program))
        return -1;
    if (!laneBusy(0))
        return 0;
    if (!m_helper && !m_helperTried) {
        m_helperTried = true;
        m_helper = std::make_unique<ExifToolSession>();
        if (!m_helper->start(m_program))
            m_helper.reset();
    }
    return m_helper && m_helper->running() && !laneBusy(1) ? 1 : -1;
}

// One copy for all the queued pieces, then one backup delete.
void ExifToolRunner::dispatchQueued(int lane)
{
    if (m_queued.isEmpty())
        return;
    const QStringList pieces = std::exchange(m_queued, {});
    sendBatch(lane, pieces);
}

// One tag copy for the pieces and one backup delete, handed to the session of the lane
// (or, without one, to processes).
void ExifToolRunner::sendBatch(int lane, const QStringList& pieces, bool firstPiece)
{
    Batch batch;
    batch.lane = lane;
    batch.firstPiece = firstPiece;
    batch.commands << tagCopyArguments(m_source, pieces)
                   << QStringList{QStringLiteral("-delete_original!")} + pieces;
    batch.pieces = pieces;
    for (const QString& piece : pieces) {
        m_unsettled.insert(piece);
        m_batched.insert(piece);
    }
    if (ExifToolSession* session = sessionOf(lane)) {
        for (const QStringList& arguments : batch.commands)
            batch.lastSerial = session->send(arguments);
    }
    m_inFlight << batch;
    rerunUnfinishedBatches();
}

void ExifToolRunner::dispatchIfIdle()
{
    retireFinishedBatches();
    const int lane = m_queued.isEmpty() ? -1 : idleLane();
    if (lane >= 0)
        dispatchQueued(lane);
}

// Waits until every queued piece has its tags.
void ExifToolRunner::settle()
{
    do {
        if (!m_queued.isEmpty()) {
            const int lane = idleLane();
            dispatchQueued(lane >= 0 ? lane : (sessionUsable(m_program) ? 0 : -1));
        }
        waitForBatches();
        takeFirstPieceResult(); // may queue the pieces that waited for it
    } while (!m_queued.isEmpty() || !m_inFlight.isEmpty());
}

void ExifToolRunner::waitForBatches()
{
    while (!m_inFlight.isEmpty()) {
        const Batch batch = m_inFlight.first();
        if (ExifToolSession* session = sessionOf(batch.lane)) {
            CommandWait wait = makeWait(true);
            try {
                session->wait(batch.lastSerial, wait);
            } catch (...) {
                retireFinishedBatches();
                throw;
            }
        }
        retireFinishedBatches();
        rerunUnfinishedBatches();
    }
}

bool ExifToolRunner::batchDone(const Batch& batch) const
{
    ExifToolSession* session = sessionOf(batch.lane);
    return session && session->isDone(batch.lastSerial);
}

void ExifToolRunner::retireFinishedBatches()
{
    for (qsizetype i = 0; i < m_inFlight.size();) {
        if (!batchDone(m_inFlight[i])) {
            ++i;
            continue;
        }
        for (const QString& piece : std::as_const(m_inFlight[i].pieces))
            m_unsettled.remove(piece);
        m_inFlight.removeAt(i);
    }
}

// A batch with no session to carry it (it died in the middle, or none could start) goes
// again as processes: copying the same tags again gives the same tags.
void ExifToolRunner::rerunUnfinishedBatches()
{
    for (qsizetype i = 0; i < m_inFlight.size();) {
        ExifToolSession* session = sessionOf(m_inFlight[i].lane);
        if (batchDone(m_inFlight[i]) || (session && session->running())) {
            ++i;
            continue;
        }
        m_sessionFailed = true;
        const Batch batch = m_inFlight[i];
        for (const QString& piece : batch.pieces) // what the dying session left half-written
            removeLeftoversOf(piece);
        for (const QStringList& arguments : batch.commands) {
            CommandWait wait = makeWait(true);
            runProcess(commandOf(m_program, arguments), wait);
        }
        for (const QString& piece : batch.pieces)
            m_unsettled.remove(piece);
        m_inFlight.removeAt(i);
    }
}

void ExifToolRunner::removeLeftovers()
{
    for (const QString& piece : std::as_const(m_unsettled))
        removeLeftoversOf(piece);
    m_unsettled.clear();
}

} // namespace pantilo
