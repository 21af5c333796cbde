#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>

class QFile;

namespace pantilo {

// Every file the program reads (a picture, a piece it tags) is opened here, by the bytes
// of its name (see nativePath), so that a name that is not UTF-8 opens like any other;
// Qt's own openers would look for a name with U+FFFD in it. Only a regular file opens,
// links followed: a folder, a named pipe, a device or a socket named like a picture
// fails at once, before anything reads from it (a pipe nobody writes to, or /dev/zero,
// would keep a reader forever). The check is made on the opened file, so nothing can be
// swapped in between.

// The errno value of an open refused because the path names no regular file.
inline constexpr int notRegularFileErrno = ENODEV;

// A descriptor of the file opened for reading, or -1 with errno set.
int openNativeFile(const QByteArray& nativeBytes);
int openNativeFile(const QString& path);

// The file opened for reading as a stream ("rb"), or null with errno set.
std::FILE* openNativeStream(const QByteArray& nativeBytes);
std::FILE* openNativeStream(const QString& path);

// Opens file (read only) on the file at path; false with errno set when it cannot be.
bool openNativeFile(QFile& file, const QString& path);

// The run-time error number of a failed open of a picture: 53 when nothing is there,
// 481 for something that is no regular file, 70 when it may not be read, 75 for the rest.
int pictureOpenErrorNumber(int errnoValue);

// Raises what opening the picture at path would (see pictureOpenErrorNumber), before
// anything opens it: a named pipe is refused without a wait.
void checkRegularFile(const QString& path);

} // namespace pantilo
