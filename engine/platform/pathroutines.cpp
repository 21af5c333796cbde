/*
 * Path helpers that hand the system a path's bytes through nativePath, so names that are not UTF-8
 * keep their bytes. They also remove and create files, reporting failures as RuntimeError numbers
 * derived from errno. deleteFileQuiet tries a plain unlink before deleteFileForced.
 */
#include "engine/platform/pathroutines.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

bool pathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0;
}

std::optional<bool> isFolderPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    return S_ISDIR(info.st_mode);
}

QString absoluteCleanPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(pathSeparator()))
        return QDir::cleanPath(path);
    // getcwd gives the folder's bytes, which pathFromNative keeps; QDir::currentPath is used only
    // when getcwd fails, for example on a path longer than the buffer.
    QByteArray current(PATH_MAX, '\0');
    if (!::getcwd(current.data(), size_t(current.size())))
        return QDir::cleanPath(QDir::currentPath() + pathSeparator() + path);
    current.truncate(qsizetype(qstrlen(current.constData())));
    return QDir::cleanPath(pathFromNative(current) + pathSeparator() + path);
}

QString fileNameOfPath(const QString& path)
{
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole text; "a/" gives an
    // empty name.
    return path.mid(path.lastIndexOf(pathSeparator()) + 1);
}

QString folderOfPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(pathSeparator());
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

void deleteFileQuiet(const QString& path, const Yield& yield)
{
    if (yield)
        yield();
    if (::unlink(nativePath(path).constData()) == 0)
        return;
    try {
        deleteFileForced(path);
    } catch (const RuntimeError&) {
    }
}

void deleteFileForced(const QString& path)
{
    const QByteArray name = nativePath(path);
    struct stat info {};
    // lstat, so a link to a folder is unlinked as a link; a real folder counts as not found.
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        throw RuntimeError(FileNotFound);
    if (::unlink(name.constData()) != 0)
        throw RuntimeError(errorNumberForErrno(errno));
}

void writeBytesToNewFile(const QByteArray& bytes, const QString& path, const Yield& yield,
                         QFileDevice::Permissions permissions)
{
    if (yield)
        yield();
    if (pathExists(path))
        return;
    QFile file(path);
    // errno is cleared because the open may fail without setting it; EACCES is used then.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        throw RuntimeError(errorNumberForErrno(errno ? errno : EACCES));
    errno = 0;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const int writeErrno = errno;
    file.close();
    // A short write, failed flush or error at close removes the file, reporting the write's errno
    // or else ENOSPC.
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        throw RuntimeError(errorNumberForErrno(writeErrno ? writeErrno : ENOSPC));
    }
}

} // namespace pantilo
