#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace pantilo {

// Opens a picture file for reading without ever waiting: opening a named pipe for reading
// waits for a writer, and a device may never end. The file is opened without blocking and
// looked at before a byte is read; anything but a regular file is closed again. The path's
// bytes go to the system as they are (see nativePath).

// The descriptor (close-on-exec), or -1 with errno set (EINVAL for no regular file).
int openRegularFile(const QString& path);

// The same as a stream for "rb"; null with errno set. The second takes the path's bytes.
std::FILE* openRegularFileStream(const QString& path);
std::FILE* openRegularFileStream(const QByteArray& nativePathBytes);

// The same into file, read-only (it closes the descriptor); false with errno set.
bool openRegularFile(QFile& file, const QString& path);

// The run-time error number of a failed open of a picture: 53 when nothing is there, 481
// for something that is no regular file, 70 when it may not be read, 75 for the rest.
int pictureOpenErrorNumber(int errnoValue);

// Raises what opening the picture at path would (see pictureOpenErrorNumber), without
// opening it: the split run refuses a named pipe before the tag work reads the file.
void checkRegularFile(const QString& path);

} // namespace pantilo
