/*
 * Creates non-regular files and reads and writes files through POSIX calls directly, so that paths
 * whose bytes are not valid UTF-8 reach the file system unchanged. makeSpecialFile dispatches on a
 * kind string to mkdir, mkfifo, symlink or a bound Unix socket, and returns false for an unknown
 * kind or any failing call.
 */
#include "tests/support/specialfiles.h"

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool makeSocket(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero in sun_path, which the zero-initialised
    // address supplies.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (socket >= 0)
        ::close(socket); // the socket's file stays
    return bound;
}

} // namespace

bool makeSpecialFile(const QString& kind, const QByteArray& path)
{
    if (kind == QLatin1String("folder"))
        return ::mkdir(path.constData(), 0755) == 0;
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(path.constData(), 0600) == 0;
    if (kind == QLatin1String("link to a pipe")) {
        // The named pipe sits beside the link, at the path plus ".pipe", and the link is made only
        // once the pipe exists.
        const QByteArray pipe = path + ".pipe";
        return ::mkfifo(pipe.constData(), 0600) == 0
               && ::symlink(pipe.constData(), path.constData()) == 0;
    }
    if (kind == QLatin1String("device"))
        return ::symlink("/dev/zero", path.constData()) == 0;
    if (kind == QLatin1String("socket"))
        return makeSocket(path);
    return false;
}

bool writeFileAt(const QByteArray& path, const QByteArray& bytes)
{
    const int descriptor = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (descriptor < 0)
        return false;
    const bool written =
        ::write(descriptor, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(descriptor) == 0 && written;
}

QByteArray readFileAt(const QByteArray& path)
{
    const int descriptor = ::open(path.constData(), O_RDONLY);
    QByteArray bytes;
    char buffer[4096];
    // got starts at 1 so the loop is entered; the loop stops at end of file or on a read error and
    // keeps whatever was read before that.
    for (ssize_t got = 1; descriptor >= 0 && got > 0;) {
        got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, qsizetype(got));
    }
    if (descriptor >= 0)
        ::close(descriptor);
    return bytes;
}
