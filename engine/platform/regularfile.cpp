/*
 * Opens a file read-only only after fstat shows a regular file, giving a descriptor, a stdio
 * stream or a QFile built on that one descriptor. Each wrapper closes the descriptor when it
 * cannot take it over. pictureOpenErrorNumber maps errno to the run-time error numbers, and
 * checkRegularFile applies it after a stat without opening the file.
 */
#include "engine/platform/regularfile.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace {

int openRegularBytes(const QByteArray& bytes)
{
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // Set after close so the caller sees it rather than a close error; pictureOpenErrorNumber
        // turns it into InvalidPicture.
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing is surprised.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* streamOf(int fd)
{
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

int openRegularFile(const QString& path)
{
    return openRegularBytes(nativePath(path));
}

std::FILE* openRegularFileStream(const QString& path)
{
    return streamOf(openRegularFile(path));
}

std::FILE* openRegularFileStream(const QByteArray& nativePathBytes)
{
    return streamOf(openRegularBytes(nativePathBytes));
}

bool openRegularFile(QFile& file, const QString& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    file.setFileName(path);
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

int pictureOpenErrorNumber(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return FileNotFound;
    case EINVAL: // see openRegularBytes
    case ENXIO:  // a socket
        return InvalidPicture;
    case EACCES:
    case EPERM:
        return PermissionDenied;
    default:
        return PathFileAccessError;
    }
}

void checkRegularFile(const QString& path)
{
    struct stat status {};
    if (::stat(nativePath(path).constData(), &status) != 0)
        throw RuntimeError(pictureOpenErrorNumber(errno));
    if (!S_ISREG(status.st_mode))
        throw RuntimeError(InvalidPicture);
}

} // namespace pantilo
