/*
 * Starts the Perl-based tool through a descriptor held open on the tool's folder. The constructor
 * opens and checks the folder, the tool and the interpreter and keeps the resulting error number.
 * prepare sets the child's environment and the steps it takes before exec. arguments then builds
 * the interpreter's argument list through the held folder's path. ToolProcessArguments chooses
 * between that plain list and an argument file written into the same folder. The descriptor stays
 * open until the launcher is destroyed, so the launcher must outlive every process it starts.
 */
#include "engine/tool/toollauncher.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/memory.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/ownership.h"
#include "engine/platform/toolfolder.h"
#include "engine/tool/toolsessions.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace pantilo {

namespace {

int errorNumberOfOpen(int error)
{
    // ENOENT and ENOTDIR mean missing; any other failure, such as EACCES, or ELOOP from O_NOFOLLOW
    // meeting a symbolic link, counts as a permission problem.
    return error == ENOENT || error == ENOTDIR ? int(FileNotFound) : int(PermissionDenied);
}

// Perl reads module paths and options from PERL5LIB, PERLLIB, PERL5OPT and their kin.
QProcessEnvironment toolEnvironment()
{
    // Drops every variable whose name starts with "PERL", e.g. PERL5LIB or PERL5OPT, and keeps the
    // rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList names = environment.keys();
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("PERL")))
            environment.remove(name);
    return environment;
}

constexpr qint64 Megabyte = 1024 * 1024;
constexpr qint64 SmallestToolMemory = 256 * Megabyte;
constexpr qint64 LargestToolMemory = 4096 * Megabyte;

} // namespace

qint64 defaultToolMemoryLimit()
{
    // For example 8 GB available gives 2 GB; 512 MB gives 128 MB, raised to 256 MB; 32 GB gives 8
    // GB, capped at 4 GB.
    return qBound(SmallestToolMemory, availableMemoryBytes() / 4, LargestToolMemory);
}

ToolLauncher::ToolLauncher(const QString& toolPath, QString interpreter)
    : m_toolPath(toolPath), m_interpreter(std::move(interpreter)),
      m_toolName(QFileInfo(toolPath).fileName())
{
    m_problem = check(toolPath);
}

ToolLauncher::~ToolLauncher()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

int ToolLauncher::check(const QString& toolPath)
{
    const QByteArray folderPath = nativePath(QFileInfo(toolPath).path());
    // O_CLOEXEC keeps other children from inheriting it; only the tool's child clears the flag in
    // prepare.
    m_folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return errorNumberOfOpen(errno);
    struct stat info {};
    if (::fstat(m_folder, &info) != 0 || !nobodyElseCanChange(info))
        return PermissionDenied;
    // Set only after the folder passes its checks; it stays empty when the check fails earlier.
    m_heldFolder = descriptorPath(m_folder, QFileInfo(toolPath).path());
    // Opened relative to the held descriptor, so the file checked is the one in that very folder
    // and not whatever the path names later.
    const int tool =
        ::openat(m_folder, nativePath(m_toolName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (tool < 0)
        return errorNumberOfOpen(errno);
    const bool trusted =
        ::fstat(tool, &info) == 0 && S_ISREG(info.st_mode) && nobodyElseCanChange(info);
    ::close(tool);
    if (!trusted)
        return PermissionDenied;
    // The interpreter is checked last; 0 comes back only when every check passed.
    return ::access(QFile::encodeName(m_interpreter).constData(), X_OK) == 0 ? 0
                                                                             : int(FileNotFound);
}

void ToolLauncher::prepare(QProcess& process, bool endsWithPantilo) const
{
    process.setProcessEnvironment(toolEnvironment());
    const int folder = m_folder;
    // A limit of 0 or below means no limit.
    const rlim_t memoryLimit = m_memoryLimit > 0 ? rlim_t(m_memoryLimit) : RLIM_INFINITY;
    // The lambda runs in the child between fork and exec and captures plain values, not this.
    process.setChildProcessModifier([folder, endsWithPantilo, memoryLimit] {
        ::setpgid(0, 0);
        const struct rlimit addressSpace {
            memoryLimit, memoryLimit
        };
        ::setrlimit(RLIMIT_AS, &addressSpace);
#ifdef Q_OS_LINUX
        if (endsWithPantilo)
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#else
        Q_UNUSED(endsWithPantilo);
#endif
        ::fcntl(folder, F_SETFD, 0);
    });
}

QStringList ToolLauncher::arguments(const QStringList& toolArguments) const
{
    // The tool's path comes first, because the interpreter reads it as the script; the empty
    // argument after -config names no configuration file.
    return QStringList{heldFolder() + u'/' + m_toolName, QStringLiteral("-config"), QString()}
           + toolArguments;
}

QString ToolLauncher::heldFolder() const
{
    return m_heldFolder;
}

ToolProcessArguments::ToolProcessArguments(const ToolLauncher& launcher,
                                           const QStringList& toolArguments)
{
    // An argument file is used only when some argument has escaped bytes and every argument can be
    // carried as a line of the file.
    const bool needsFile =
        std::any_of(toolArguments.cbegin(), toolArguments.cend(), hasEscapedBytes)
        && std::all_of(toolArguments.cbegin(), toolArguments.cend(), argumentFileCanCarry);
    if (!needsFile) {
        m_list = launcher.arguments(toolArguments);
        return;
    }
    // Made inside the held folder; the unique_ptr removes it when this object ends.
    m_file =
        std::make_unique<QTemporaryFile>(launcher.heldFolder() + QStringLiteral("/args-XXXXXX"));
    QByteArray lines;
    for (const QString& argument : toolArguments)
        lines += nativePath(argument) + '\n';
    if (!m_file->open() || m_file->write(lines) != lines.size() || !m_file->flush()) {
        m_list = launcher.arguments(toolArguments); // as near as plain arguments come
        return;
    }
    // -@ makes the tool read its arguments from the file, while -config still comes first.
    m_list = launcher.arguments({QStringLiteral("-@"), m_file->fileName()});
}

} // namespace pantilo
