#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// File names on Linux are bytes, and not every name is UTF-8 ("\xff\xfe.jpg" from an old
// camera card or archive). Qt's own conversions turn such bytes into U+FFFD and back into
// other bytes, so the file could never be opened again. These two convert losslessly: UTF-8
// stays itself, and each byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80 + byte (U+DCFF for 0xFF), which no valid UTF-8 text decodes to.

// The bytes of a path for the system's calls; the inverse of pathFromNative.
QByteArray nativePath(const QString& path);

// A path (or name) as the system gave it; nativePath gives the same bytes back.
QString pathFromNative(const QByteArray& bytes);

// The byte that pathFromNative stood in for with the character at index i of the text, or
// -1 when it is a letter or half of one.
int escapedByteAt(const QString& text, qsizetype i);

// True when the text holds a byte that is not UTF-8.
bool hasEscapedBytes(const QString& text);

} // namespace pantilo
