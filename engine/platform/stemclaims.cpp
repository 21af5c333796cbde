#include "engine/platform/stemclaims.h"

#include "engine/platform/nativepath.h"
#include "engine/platform/ownership.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace {

constexpr char ClaimSuffix[] = ".pantilo-claim";

// The claim file's name for a stem's name: ".<name>.pantilo-claim"; a name too long for that
// keeps its start and gets a hash of the whole ("~" and 16 hexadecimal digits) instead of the
// rest, so that every stem still has a claim of its own.
QByteArray claimName(const QByteArray& name)
{
    constexpr qsizetype longest = NAME_MAX;
    const QByteArray plain = '.' + name + ClaimSuffix;
    if (plain.size() <= longest)
        return plain;
    const QByteArray hash =
        QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16);
    qsizetype kept = longest - 2 - hash.size() - qsizetype(sizeof ClaimSuffix - 1);
    while (kept > 0 && (quint8(name[kept]) & 0xc0) == 0x80)
        --kept; // not in the middle of a character
    return '.' + name.left(kept) + '~' + hash + ClaimSuffix;
}

QByteArray claimPath(const QString& stem)
{
    const int slash = int(stem.lastIndexOf(u'/'));
    return nativePath(stem.left(slash + 1)) + claimName(nativePath(stem.mid(slash + 1)));
}

// Whether the claim file open at descriptor is a file of ours: another user's file (or one
// put there as something else) is a claim held by someone else.
bool isOwnClaimFile(int descriptor)
{
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

enum class Lock { Taken, HeldByAnother, Unavailable };
enum class Missing { Made, Passed };

// Locks the open claim file without waiting long: a run that removes a claim of an ended run
// holds its lock for a moment only, a run that writes under the name for the whole entry.
bool lockedAtOnce(int descriptor, int& failure)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;
        failure = errno;
        if (failure != EWOULDBLOCK)
            return false;
        ::usleep(1000);
    }
    return false;
}

// Opens the claim file at name (made when missing, if asked) and locks it; the descriptor of
// a taken lock is left in descriptor. A file system without locks makes no claim, and leaves
// no claim file made for nothing.
Lock lockClaimFile(const char* name, int& descriptor, Missing missing, int folder = AT_FDCWD)
{
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 16; ++attempt) {
        bool made = false;
        descriptor = ::openat(folder, name, flags);
        if (descriptor < 0 && errno == ENOENT && missing == Missing::Made) {
            descriptor = ::openat(folder, name, flags | O_CREAT | O_EXCL, 0600);
            made = descriptor >= 0;
            if (descriptor < 0 && errno == EEXIST)
                continue; // made by another run meanwhile
        }
        if (descriptor < 0)
            return errno == ELOOP ? Lock::HeldByAnother : Lock::Unavailable;
        if (!made && !isOwnClaimFile(descriptor)) {
            ::close(descriptor);
            return Lock::HeldByAnother;
        }
        int failure = 0;
        if (!lockedAtOnce(descriptor, failure)) {
            if (made && failure != EWOULDBLOCK)
                ::unlinkat(folder, name, 0);
            ::close(descriptor);
            // A claim file that was there and takes no lock is someone's claim all the same.
            return failure == EWOULDBLOCK || !made ? Lock::HeldByAnother : Lock::Unavailable;
        }
        // A run that gave the claim up may have removed the file since it was opened.
        if (isNamedAs(descriptor, name, folder))
            return Lock::Taken;
        ::close(descriptor);
    }
    return Lock::HeldByAnother;
}

// Removes the file while its lock is held, so that no run takes a claim that is going.
void removeClaimFile(int descriptor, const char* name, int folder = AT_FDCWD)
{
    ::unlinkat(folder, name, 0);
    ::close(descriptor);
}

} // namespace

StemClaims::~StemClaims()
{
    releaseAll();
}

bool StemClaims::claim(const QString& stem)
{
    if (m_held.contains(stem))
        return true;
    int descriptor = -1;
    const QByteArray path = claimPath(stem);
    const Lock lock = lockClaimFile(path.constData(), descriptor, Missing::Made);
    if (lock == Lock::Taken)
        m_held.insert(stem, descriptor);
    if (lock == Lock::HeldByAnother)
        m_notes << QStringLiteral(
                       "%1 is claimed by another run or user: the next free name is taken")
                       .arg(pathFromNative(path));
    return lock != Lock::HeldByAnother;
}

void StemClaims::release(const QString& stem)
{
    const auto held = m_held.constFind(stem);
    if (held == m_held.cend())
        return;
    removeClaimFile(held.value(), claimPath(stem).constData());
    m_held.erase(held);
}

void StemClaims::releaseAll()
{
    for (auto held = m_held.cbegin(); held != m_held.cend(); ++held)
        removeClaimFile(held.value(), claimPath(held.key()).constData());
    m_held.clear();
}

bool removeClaimIfUnheld(int folder, const char* name)
{
    const size_t length = std::strlen(name);
    const size_t suffixLength = sizeof ClaimSuffix - 1;
    if (name[0] != '.' || length <= suffixLength
        || std::strcmp(name + length - suffixLength, ClaimSuffix) != 0)
        return false;
    int descriptor = -1;
    if (lockClaimFile(name, descriptor, Missing::Passed, folder) == Lock::Taken)
        removeClaimFile(descriptor, name, folder);
    return true;
}

} // namespace pantilo
