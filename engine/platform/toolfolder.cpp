#include "engine/platform/toolfolder.h"

#include "engine/platform/nativepath.h"
#include "engine/platform/ownership.h"
#include "engine/platform/runlock.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pantilo {

namespace {

// How deep a folder in a tool folder is emptied: the tool makes none; this covers what a
// user or a test left there.
constexpr int EmptyingDepth = 4;
// How often a folder is read again while entries keep going.
constexpr int EmptyingRounds = 8;

struct LinuxDirectoryEntry {
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void emptyFolder(int folder, int depth) noexcept;

void removeEntry(int folder, const char* name, int depth) noexcept
{
    if (::unlinkat(folder, name, 0) == 0 || errno != EISDIR || depth == 0)
        return;
    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return;
    emptyFolder(inner, depth - 1);
    ::close(inner);
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

// Reads the folder with the system call itself, which allocates nothing: this also runs in
// a signal handler.
void emptyFolder(int folder, int depth) noexcept
{
    alignas(8) char buffer[4096];
    for (int round = 0; round < EmptyingRounds; ++round) {
        bool sawEntry = false;
        ::lseek(folder, 0, SEEK_SET);
        long count = 0;
        while ((count = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < count;) {
                const auto* entry = reinterpret_cast<const LinuxDirectoryEntry*>(buffer + at);
                at += entry->length;
                if (isDotOrDotDot(entry->name))
                    continue;
                sawEntry = true;
                removeEntry(folder, entry->name, depth);
            }
        }
        if (!sawEntry)
            return;
    }
}

// Ours, a folder, and nobody else may enter it.
bool isPrivateFolder(int descriptor)
{
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QList<QByteArray> namesIn(int folder)
{
    QList<QByteArray> names;
    const int listingDescriptor = ::dup(folder);
    DIR* listing = listingDescriptor < 0 ? nullptr : ::fdopendir(listingDescriptor);
    if (!listing) {
        if (listingDescriptor >= 0)
            ::close(listingDescriptor);
        return names;
    }
    while (const dirent* entry = ::readdir(listing))
        names << QByteArray(entry->d_name);
    ::closedir(listing);
    return names;
}

// Whether the tool folder open at folder is a leftover: its run has ended, or (where that
// cannot be told) it is older than a day.
bool isLeftToolFolder(int base, const QByteArray& name, int folder)
{
    return RunLock::mayRemoveLeftover(RunLock::toolFolderLiveness(folder), base, name);
}

// Removes the tool folder of that name in base when it is a folder of ours that its run left;
// true when it went.
bool removeToolFolder(int base, const QByteArray& name)
{
    const int folder =
        ::openat(base, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    const bool left = ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid()
                      && isLeftToolFolder(base, name, folder);
    if (left)
        emptyFolder(folder, EmptyingDepth);
    ::close(folder);
    return left && ::unlinkat(base, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

std::unique_ptr<ToolFolder> ToolFolder::create(const QString& base, QString* problem, int* error)
{
    const auto fail = [&](const QString& reason) {
        if (problem)
            *problem = reason;
        return std::unique_ptr<ToolFolder>();
    };
    QByteArray path =
        nativePath(base) + "/pantilo-" + QByteArray::number(qint64(::getpid())) + "-XXXXXX";
    if (!::mkdtemp(path.data())) {
        if (error)
            *error = errno;
        return fail(QStringLiteral("cannot make a folder in %1: %2")
                        .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const int descriptor =
        ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::unique_ptr<ToolFolder> folder(new ToolFolder(pathFromNative(path), path, descriptor));
    // What stands under the name now is not the folder just made: it is left alone.
    if (descriptor < 0 || !isPrivateFolder(descriptor)) {
        folder->m_removed = true;
        return fail(QStringLiteral("%1 was replaced by someone else").arg(folder->path()));
    }
    ::fchmod(descriptor, S_IRWXU); // whatever the umask took away
    folder->m_lock = RunLock::holdToolFolderLock(descriptor);
    folder->m_heldPath = descriptorPath(descriptor, folder->m_path);
    return folder;
}

ToolFolder::ToolFolder(QString path, QByteArray nativePath, int descriptor)
    : m_path(std::move(path)), m_nativePath(std::move(nativePath)), m_descriptor(descriptor)
{
}

ToolFolder::~ToolFolder()
{
    removeNow();
    if (m_lock >= 0)
        ::close(m_lock);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString descriptorPath(int descriptor, const QString& fallback)
{
    const QString path = QStringLiteral("/proc/self/fd/") + QString::number(descriptor);
    const bool reachable =
        isNamedAs(descriptor, QFile::encodeName(path).constData(), AT_FDCWD, true);
    return reachable ? path : fallback;
}

void ToolFolder::removeNow() noexcept
{
    if (m_removed || m_descriptor < 0)
        return;
    m_removed = true;
    const int savedError = errno;
    emptyFolder(m_descriptor, EmptyingDepth);
    // Only the folder we hold goes: another user may have put one of theirs under its name.
    if (isNamedAs(m_descriptor, m_nativePath.constData()))
        ::rmdir(m_nativePath.constData());
    errno = savedError;
}

qint64 toolFolderProcessId(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^pantilo-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

int removeStaleToolFolders(const QString& base)
{
    const int folder = ::open(nativePath(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    int removed = 0;
    for (const QByteArray& name : namesIn(folder)) {
        if (toolFolderProcessId(pathFromNative(name)) == 0)
            continue;
        if (removeToolFolder(folder, name))
            ++removed;
    }
    ::close(folder);
    return removed;
}

} // namespace pantilo
