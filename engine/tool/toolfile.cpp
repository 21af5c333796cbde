#include "engine/tool/toolfile.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/ownership.h"
#include "engine/platform/runlock.h"
#include "engine/platform/toolfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace {

const QString toolName = QStringLiteral("exiftool");

std::atomic<ToolFolder*> placedFolder{nullptr};
std::atomic<std::terminate_handler> terminateAfterRemoval{nullptr};

[[noreturn]] void removeToolFolderAndTerminate()
{
    ToolPlacement::removeNow();
    if (const std::terminate_handler next = terminateAfterRemoval.load())
        next();
    std::abort();
}

} // namespace

QString toolPath()
{
    if (const ToolFolder* folder = placedFolder.load())
        return folder->heldPath() + u'/' + toolName;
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

ToolPlacement::ToolPlacement()
{
    const QString base = toolFolderBase();
    removeStaleToolFolders(base);
    m_folder = ToolFolder::create(base, &m_problem);
    if (!m_folder)
        return;
    placedFolder.store(m_folder.get());
    m_previousTerminate = std::set_terminate(removeToolFolderAndTerminate);
    terminateAfterRemoval.store(m_previousTerminate);
}

ToolPlacement::~ToolPlacement()
{
    RunLock::releaseAll(); // the run's lock files in its output folders
    if (!m_folder)
        return;
    std::set_terminate(m_previousTerminate);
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
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return ToolFileState::Absent;
    const bool safe = S_ISREG(info.st_mode) && nobodyElseCanChange(info);
    return safe ? ToolFileState::Trusted : ToolFileState::Untrusted;
}

} // namespace pantilo
