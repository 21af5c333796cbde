/*
 * Places the metadata tool's program in a private folder for the run and says where it is.
 * ToolPlacement first clears stale folders under TEMP or the system's temporary folder, then makes
 * its own; it records a plain-words problem when it cannot make the folder or the folder is short
 * of room. It publishes the folder in an atomic pointer, so toolPath, the static removeNow and the
 * terminate handler it installs can all reach it. loadToolImage reads the built-in program,
 * placeToolFile writes it only where nothing stands yet, and examineToolFile judges whatever is at
 * the path.
 */
#include "engine/tool/toolfile.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/ownership.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/runlock.h"
#include "engine/platform/toolfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace {

const QString toolName = QStringLiteral("exiftool");
// What the tool's files take, with room for the stand-ins of a run's pieces.
constexpr qint64 ToolRoomBytes = 8 * 1024 * 1024;

// Set by the live ToolPlacement and cleared in its destructor; atomic so the terminate handler and
// removeNow read it without a lock.
std::atomic<ToolFolder*> placedFolder{nullptr};
// The handler that was installed before ours, called after the removal so that earlier terminate
// behaviour still happens.
std::atomic<std::terminate_handler> terminateAfterRemoval{nullptr};

[[noreturn]] void removeToolFolderAndTerminate()
{
    ToolPlacement::removeNow();
    if (const std::terminate_handler next = terminateAfterRemoval.load())
        next();
    // Reached when there was no earlier handler or it returned, since a terminate handler must not
    // return.
    std::abort();
}

} // namespace

QString toolPath()
{
    if (const ToolFolder* folder = placedFolder.load())
        return folder->heldPath() + u'/' + toolName;
    // Without a placement the path is computed from the environment each call, so it can differ
    // between calls if TEMP changes.
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + u'/' + toolName;
}

QString toolFolderBase()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

QString temporaryFolderProblem(const QString& base, int error)
{
    const QString folder = qEnvironmentVariableIsEmpty("TEMP")
                               ? QStringLiteral("the temporary folder %1").arg(base)
                               : QStringLiteral("the temporary folder %1 (TEMP)").arg(base);
    // For example EROFS gives "the temporary folder /tmp/x cannot be written to".
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return folder + QStringLiteral(" does not exist");
    case EACCES:
    case EPERM:
    case EROFS:
        return folder + QStringLiteral(" cannot be written to");
    case ENOSPC:
    case EDQUOT:
        return folder + QStringLiteral(" is full");
    default:
        return folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// Whether the folder has room for the tool's files, which the run writes there.
bool hasRoomForTheTool(const ToolFolder& folder)
{
    struct statvfs info {};
    if (::fstatvfs(folder.descriptor(), &info) != 0)
        return true; // no telling: the write says what is wrong
    // f_bavail counts the blocks free to an unprivileged user; times f_frsize gives bytes, e.g.
    // 4096 blocks of 4096 bytes is 16 MiB, which passes the 8 MiB check.
    const qint64 free = qint64(info.f_bavail) * qint64(info.f_frsize);
    return free >= ToolRoomBytes;
}

} // namespace

ToolPlacement::ToolPlacement()
{
    const QString base = toolFolderBase();
    // Runs before the new folder exists, so the new folder is never among those removed.
    removeStaleToolFolders(base);
    int error = 0;
    QString problem;
    m_folder = ToolFolder::create(base, &problem, &error);
    if (!m_folder) {
        // A system error number wins over ToolFolder's own text, so the message names the
        // temporary folder in the usual words.
        m_problem = error != 0 ? temporaryFolderProblem(base, error) : problem;
        return;
    }
    // A short folder still counts as placed: only the problem is set, and the handler below is
    // still installed.
    if (!hasRoomForTheTool(*m_folder))
        m_problem = temporaryFolderProblem(base, ENOSPC);
    placedFolder.store(m_folder.get());
    // Installed only once a folder exists, so an uncaught exception removes it before the program
    // ends.
    m_previousTerminate = std::set_terminate(removeToolFolderAndTerminate);
    terminateAfterRemoval.store(m_previousTerminate);
}

ToolPlacement::~ToolPlacement()
{
    // Runs even when no folder was placed.
    RunLock::releaseAll(); // the run's lock files in its output folders
    if (!m_folder)
        return;
    std::set_terminate(m_previousTerminate);
    // Cleared here, before m_folder is destroyed after this body, so removeNow never reaches a
    // destroyed folder.
    placedFolder.store(nullptr);
}

QString ToolPlacement::folderPath() const
{
    return m_folder ? m_folder->path() : QString();
}

void ToolPlacement::removeNow() noexcept
{
    if (ToolFolder* folder = placedFolder.load())
        folder->removeNow();
}

QByteArray loadToolImage()
{
    QFile resource(QStringLiteral(":/tool/exiftool"));
    if (!resource.open(QIODevice::ReadOnly))
        throw RuntimeError(FileNotFound);
    return resource.readAll();
}

ToolFileState examineToolFile(const QString& path)
{
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is not S_ISREG and comes out Untrusted; any
    // lstat failure, not only absence, counts as Absent.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return ToolFileState::Absent;
    const bool safe = S_ISREG(info.st_mode) && nobodyElseCanChange(info);
    return safe ? ToolFileState::Trusted : ToolFileState::Untrusted;
}

ToolFileState placeToolFile(const QString& path, const QByteArray& image, const Yield& yield)
{
    const ToolFileState found = examineToolFile(path);
    // A file already there is never overwritten, only judged.
    if (found != ToolFileState::Absent)
        return found;
    writeBytesToNewFile(image, path, yield,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The write yields first: a file that appeared meanwhile was not written by us.
    return examineToolFile(path);
}

} // namespace pantilo
