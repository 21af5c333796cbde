#pragma once

#include <QByteArray>
#include <QString>

// What can stand at a path named like a picture without being a regular file, for the tests
// that such a path is refused at once: "folder", "pipe" (a named pipe nobody writes to),
// "link to a pipe", "device" (a link to /dev/zero, which never ends), "socket". The path is
// given as its bytes; false when the thing could not be made.
bool makeSpecialFile(const QString& kind, const QByteArray& path);

// Writes bytes to a new file at the path's bytes, which Qt's files would take for UTF-8.
bool writeFileAt(const QByteArray& path, const QByteArray& bytes);
// The bytes of the file at the path's bytes; empty when it cannot be read.
QByteArray readFileAt(const QByteArray& path);
