/*
 * Opens files for reading by their native byte names and refuses anything fstat does not report as
 * a regular file. It also maps open failures to the program's run-time error numbers. The
 * descriptor opener is the base, and the stream and QFile openers wrap it. Each wrapper keeps
 * errno from the real failure across its own cleanup, and closes the descriptor when wrapping
 * fails.
 */
#include "engine/platform/nativefile.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

int openNativeFile(const QByteArray& nativeBytes)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int descriptor =
        ::open(nativeBytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int reason = S_ISREG(info.st_mode) ? errno : notRegularFileErrno;
        ::close(descriptor);
        // errno is set after close, so that close cannot overwrite the reason.
        errno = reason;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing inherits it.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

int openNativeFile(const QString& path)
{
    return openNativeFile(nativePath(path));
}

std::FILE* openNativeStream(const QByteArray& nativeBytes)
{
    const int descriptor = openNativeFile(nativeBytes);
    if (descriptor < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(descriptor, "rb");
    if (!stream) {
        const int reason = errno;
        ::close(descriptor);
        errno = reason;
    }
    return stream;
}

std::FILE* openNativeStream(const QString& path)
{
    return openNativeStream(nativePath(path));
}

bool openNativeFile(QFile& file, const QString& path)
{
    const int descriptor = openNativeFile(path);
    if (descriptor < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds. On failure the
    // descriptor is closed here and errno reports EBADF.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        errno = EBADF;
        return false;
    }
    return true;
}

int pictureOpenErrorNumber(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return FileNotFound;
    case notRegularFileErrno:
    case ENXIO: // a socket
        return InvalidPicture;
    case EACCES:
    case EPERM:
        return PermissionDenied;
    default:
        // Any other errno, such as EIO or EMFILE, gives 75.
        return PathFileAccessError;
    }
}

void checkRegularFile(const QString& path)
{
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0)
        throw RuntimeError(pictureOpenErrorNumber(errno));
    // stat follows links, so a link to a folder or to a named pipe also raises InvalidPicture.
    if (!S_ISREG(info.st_mode))
        throw RuntimeError(InvalidPicture);
}

} // namespace pantilo
