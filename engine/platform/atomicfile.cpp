#include "engine/platform/atomicfile.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/ownership.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/runlock.h"
#include "engine/platform/stemclaims.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace {

[[noreturn]] void failWithErrno(int fallback)
{
    throw errorForErrno(errno ? errno : fallback);
}

// Hands the bytes to writeSome(part, length, done) until all are written: a write may take
// only some of them, and a signal may interrupt it before it takes any.
template <typename WriteSome> void writeWhole(const char* bytes, qint64 size, WriteSome writeSome)
{
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const ssize_t written = writeSome(bytes + done, size_t(size - done), done);
        if (written <= 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(ENOSPC);
        }
        done += written;
    }
}

// "pantilo-<pid>-<token>-<random>": what every hidden working name of this process carries,
// its run's tag first (RunLock).
QString workingTag(int randomDigits)
{
    quint64 random = QRandomGenerator::global()->generate64();
    if (randomDigits < 16)
        random &= (quint64(1) << (4 * randomDigits)) - 1;
    return RunLock::runTag() + u'-'
           + QStringLiteral("%1").arg(random, randomDigits, 16, QChar(u'0'));
}

// A hidden name in the folder that no file has yet.
QByteArray temporaryName(const QString& folder)
{
    return nativePath(folder + QStringLiteral("/.") + workingTag(16));
}

// The names of our working files, and nothing else: a working name (with a piece format's
// extension), a temporary name, what the tool leaves beside a working name, and a run's lock
// file. Captures the name the working file is to get (empty without it) and the run's tag.
QRegularExpressionMatch matchWorkingName(const QString& name)
{
    static const QRegularExpression working(
        QStringLiteral("^\\.(?:(.+)\\.)?(pantilo-\\d{1,10}-[0-9a-f]{8})"
                       "(?:-[0-9a-f]{6}(?:\\.(?:bmp|jpg|png))?(?:_original|_exiftool_tmp)?|-[0-9a-"
                       "f]{16}|\\.lock)$"));
    return working.match(name);
}

bool isWorkingName(const QString& name)
{
    return matchWorkingName(name).hasMatch();
}

// The files of the folder's leftovers by the tag of the run that left them; lock files apart.
struct Leftovers {
    QHash<QByteArray, QList<QByteArray>> filesByRun;
    QList<QByteArray> lockFiles;
};

// Regular files of ours: another user's file, a link or a folder is nobody's leftover.
bool isOwnRegularFile(int folder, const char* name)
{
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
           && info.st_uid == ::geteuid();
}

Leftovers leftoversIn(DIR* listing)
{
    Leftovers leftovers;
    const int folder = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.' || removeClaimIfUnheld(folder, entry->d_name))
            continue;
        const QByteArray name(entry->d_name);
        const QRegularExpressionMatch match = matchWorkingName(pathFromNative(name));
        if (!match.hasMatch() || !isOwnRegularFile(folder, entry->d_name))
            continue;
        if (name.endsWith(".lock"))
            leftovers.lockFiles << name;
        else
            leftovers.filesByRun[match.captured(2).toUtf8()] << name;
    }
    return leftovers;
}

// Whether the files a run left may go: it has ended, or (where locks do not work) left them
// more than a day ago.
bool mayGo(int folder, const QByteArray& runTag, const QByteArray& file)
{
    if (runTag == RunLock::runTag().toUtf8())
        return false;
    return RunLock::mayRemoveLeftover(
        RunLock::livenessOf(folder, '.' + runTag + ".lock", RunLock::Liveness::Ended), folder,
        file);
}

// An unnamed file is named through its entry under /proc (linking a descriptor directly
// takes a privilege); where /proc is not mounted, files are written under a hidden name.
bool unnamedFilesCanBeNamed()
{
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted;
}

} // namespace

PendingFile::~PendingFile()
{
    discard();
}

void PendingFile::open(const QString& folder)
{
    discard();
    m_folder = folder;
    const QByteArray encoded = nativePath(folder);
    errno = 0;
    if (unnamedFilesCanBeNamed()) {
        m_descriptor = ::open(encoded.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_descriptor >= 0)
            return;
        // Not every file system takes unnamed files; an error about the folder itself stands.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            failWithErrno(EACCES);
    }
    // Written under a hidden name for a while: the run's lock vouches for it meanwhile.
    RunLock::holdIn(folder);
    for (int attempt = 0; attempt < 100 && m_descriptor < 0; ++attempt) {
        m_temporaryName = temporaryName(folder);
        errno = 0;
        m_descriptor =
            ::open(m_temporaryName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (m_descriptor < 0 && errno != EEXIST)
            break;
    }
    if (m_descriptor < 0) {
        m_temporaryName.clear();
        failWithErrno(EACCES);
    }
}

void PendingFile::write(const char* bytes, qint64 size)
{
    writeWhole(bytes, size, [this](const char* part, size_t length, qint64) {
        return ::write(m_descriptor, part, length);
    });
}

void PendingFile::writeAt(const char* bytes, qint64 size, qint64 offset)
{
    writeWhole(bytes, size, [this, offset](const char* part, size_t length, qint64 done) {
        return ::pwrite(m_descriptor, part, length, off_t(offset + done));
    });
}

void PendingFile::commit(const QString& path)
{
    const QByteArray target = nativePath(path);
    errno = 0;
    // As a saved file is: on the disk before its name is. A working name is no name of the
    // user's: the file goes to the disk when it is named (nameWorkingFile).
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    bool done = isWorkingName(name) || ::fdatasync(m_descriptor) == 0;
    if (done && m_temporaryName.isEmpty()) {
        // An unnamed file gets a hidden name first: a link cannot replace a file.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_descriptor);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_temporaryName = temporaryName(m_folder);
            done = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_temporaryName.constData(),
                            AT_SYMLINK_FOLLOW)
                   == 0;
            if (done || errno != EEXIST)
                break;
        }
        if (!done)
            m_temporaryName.clear();
    }
    done = done && ::rename(m_temporaryName.constData(), target.constData()) == 0;
    const int failure = errno;
    if (done)
        m_temporaryName.clear();
    discard();
    if (!done) {
        errno = failure;
        failWithErrno(EACCES);
    }
}

void PendingFile::discard()
{
    if (!m_temporaryName.isEmpty())
        ::unlink(m_temporaryName.constData());
    m_temporaryName.clear();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

QString hiddenWorkingPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    RunLock::holdIn(slash < 0 ? QStringLiteral(".") : path.left(slash));
    const QString tag = workingTag(6) + extension;
    const QString named = u'.' + name + u'.' + tag;
    // Room is left for what the metadata tool adds to the name ("_exiftool_tmp").
    constexpr qsizetype longestName = NAME_MAX - 16;
    if (nativePath(named).size() <= longestName)
        return folder + named;
    return folder + u'.' + tag;
}

int nameWorkingFile(const QString& working, const QString& path)
{
    const QByteArray from = nativePath(working);
    errno = 0;
    const int descriptor = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool done = descriptor >= 0 && ::fdatasync(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    done = done && ::rename(from.constData(), nativePath(path).constData()) == 0;
    return done ? 0 : errno;
}

QString finalNameOfWorkingName(const QString& name)
{
    return matchWorkingName(name).captured(1);
}

void removeLeftoversOfEndedRuns(const QString& folder)
{
    DIR* listing = ::opendir(nativePath(folder).constData());
    if (!listing)
        return;
    const int descriptor = ::dirfd(listing);
    const Leftovers leftovers = leftoversIn(listing);
    for (auto run = leftovers.filesByRun.cbegin(); run != leftovers.filesByRun.cend(); ++run) {
        for (const QByteArray& file : run.value()) {
            if (mayGo(descriptor, run.key(), file))
                ::unlinkat(descriptor, file.constData(), 0);
        }
    }
    // A lock file last, once its run's files are gone: taken, it is removed while held.
    for (const QByteArray& lockFile : leftovers.lockFiles) {
        const QByteArray runTag = lockFile.mid(1, lockFile.size() - 6);
        if (mayGo(descriptor, runTag, lockFile))
            ::unlinkat(descriptor, lockFile.constData(), 0);
    }
    ::closedir(listing);
}

void writeFileAtomically(const QByteArray& bytes, const QString& path)
{
    PendingFile file;
    file.open(folderOfPath(path));
    file.write(bytes.constData(), bytes.size());
    file.commit(path);
}

} // namespace pantilo
