#include "engine/platform/runlock.h"

#include "engine/platform/nativepath.h"
#include "engine/platform/ownership.h"

#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace RunLock {

namespace {

constexpr time_t SecondsInADay = 24 * 60 * 60;
constexpr char ToolFolderLockName[] = ".pantilo-lock";

struct HeldLock {
    int descriptor = -1;
    QByteArray path;
};

QHash<QString, HeldLock>& heldLocks()
{
    static QHash<QString, HeldLock> held; // by folder
    return held;
}

// Makes (or opens) the lock file at name in the folder and locks it; its descriptor, -1 when
// it cannot be made. Where the file system takes no locks, the file is kept unlocked, so
// that other runs judge this run's files by their age. A lock taken on a file that another
// run removed meanwhile (it found it unheld) is taken again on a new one.
int lockFile(int folder, const char* name)
{
    // The file is locked under a name no sweep looks at and only then given its own, so that
    // no sweeping run ever finds it there unlocked and takes this run for an ended one.
    const QByteArray staging = QByteArray(name) + ".locking";
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int descriptor =
            ::openat(folder, staging.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return -1;
        // Where locks do not work, the file stays unlocked.
        while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (::renameat(folder, staging.constData(), folder, name) != 0) {
            ::unlinkat(folder, staging.constData(), 0);
            ::close(descriptor);
            return -1;
        }
        if (isNamedAs(descriptor, name, folder))
            return descriptor;
        ::close(descriptor);
    }
    return -1;
}

} // namespace

QString runTag()
{
    static const QString tag = QStringLiteral("pantilo-%1-%2")
                                   .arg(::getpid())
                                   .arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
    return tag;
}

void holdIn(const QString& folder)
{
    if (heldLocks().contains(folder))
        return;
    const QByteArray path =
        nativePath(folder + QStringLiteral("/.") + runTag() + QStringLiteral(".lock"));
    heldLocks().insert(folder, HeldLock{lockFile(AT_FDCWD, path.constData()), path});
}

int holdToolFolderLock(int folder)
{
    return lockFile(folder, ToolFolderLockName);
}

void releaseAll()
{
    for (const HeldLock& lock : std::as_const(heldLocks())) {
        if (lock.descriptor < 0)
            continue;
        ::unlink(lock.path.constData()); // while locked: no other run takes it for a leftover
        ::close(lock.descriptor);
    }
    heldLocks().clear();
}

Liveness livenessOf(int folder, const QByteArray& name, Liveness whenMissing)
{
    const int descriptor =
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? whenMissing : Liveness::Unknown;
    struct stat info {};
    Liveness liveness = Liveness::Unknown;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0)
            liveness = Liveness::Ended;
        else if (errno == EWOULDBLOCK)
            liveness = Liveness::Running;
    }
    ::close(descriptor);
    return liveness;
}

Liveness toolFolderLiveness(int toolFolder)
{
    // A folder just made has no lock file yet: judged by its age.
    return livenessOf(toolFolder, ToolFolderLockName, Liveness::Unknown);
}

bool mayRemoveLeftover(Liveness liveness, int folder, const QByteArray& name)
{
    switch (liveness) {
    case Liveness::Running:
        return false;
    case Liveness::Ended:
        return true;
    case Liveness::Unknown:
        break;
    }
    return isOlderThanADay(folder, name);
}

bool isOlderThanADay(int folder, const QByteArray& name)
{
    struct stat info {};
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
           && info.st_mtime + SecondsInADay < ::time(nullptr);
}

} // namespace RunLock

} // namespace pantilo
