#pragma once

#include "engine/host/yield.h"

#include <QByteArray>
#include <QString>

namespace pantilo {

// The key of the stored sample list.
inline const QString sampleListKey()
{
    return QStringLiteral("lanterns");
}

// Adds the key's bytes to the text's bytes, the key used cyclically from its first byte.
// A sum above 255 loses 255 (not 256), so every result byte is from 1 to 255.
// Positions are 16-bit: a text of 32767 bytes or more raises overflow (6). Yields before
// each byte.
QByteArray scrambleBytes(const QByteArray& bytes, const QByteArray& key,
                         const Yield& yield = processPendingEvents);
// The reverse walk: a difference below 1 gains 255. Undoes scrambleBytes for bytes 1..255.
QByteArray unscrambleBytes(const QByteArray& bytes, const QByteArray& key,
                           const Yield& yield = processPendingEvents);

// Scrambles the UTF-8 form of the text, so that any path round-trips. The result holds
// one character per scrambled byte (its Latin-1 reading, U+0001..U+00FF): a QString that
// the settings store keeps and gives back unchanged.
QString scrambleText(const QString& text, const QString& key,
                     const Yield& yield = processPendingEvents);
// Takes the characters of a scrambled text as bytes (a character beyond U+00FF, which no
// scrambled text holds, reads as '?') and returns the text of the unscrambled UTF-8 bytes.
QString unscrambleText(const QString& scrambled, const QString& key,
                       const Yield& yield = processPendingEvents);

} // namespace pantilo
