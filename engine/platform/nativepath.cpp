/*
 * Converts between paths as Qt text and the raw bytes the system uses, so that a byte name maps to
 * text and back to the same bytes. Valid UTF-8 decodes normally. Each byte outside a valid
 * sequence becomes the lone low surrogate U+DC00 plus that byte, and nativePath turns it back into
 * that byte. Only bytes 0x80 to 0xFF are ever escaped, since ASCII always decodes.
 */
#include "engine/platform/nativepath.h"

#include <algorithm>
#include <utility>

namespace pantilo {

namespace {

// Escapes start at 0xDC80 because bytes below 0x80 always decode and are never escaped.
constexpr char16_t firstEscape = 0xDC80;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the valid UTF-8 sequence at bytes[at] and its length, or a length of 0
// when the bytes there are not one (overlong forms and surrogates included).
std::pair<char32_t, int> decodeSequence(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes.at(at + i)); };
    const uchar lead = byte(0);
    int length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead < 0x80)
        return {lead, 1};
    // 0xC0 and 0xC1 are left out, since they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return {0, 0};
    }
    // A sequence cut off by the end is invalid: only its lead byte is escaped, and the bytes after
    // it are examined one by one.
    if (at + length > bytes.size())
        return {0, 0};
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return {0, 0};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below 0x800, and is refused. ED A0 80 decodes to 0xD800 and
    // is refused as a surrogate.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

void appendUtf8(QByteArray& bytes, char32_t code)
{
    if (code < 0x80) {
        bytes.append(char(code));
    } else if (code < 0x800) {
        bytes.append(char(0xC0 | (code >> 6)));
        bytes.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        bytes.append(char(0xE0 | (code >> 12)));
        bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
        bytes.append(char(0x80 | (code & 0x3F)));
    } else {
        bytes.append(char(0xF0 | (code >> 18)));
        bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
        bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
        bytes.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

int escapedByteAt(const QString& text, qsizetype i)
{
    const char16_t code = text.at(i).unicode();
    // A low surrogate right after a high one is half of a real character, not an escape.
    if (code < firstEscape || code > 0xDCFF || (i > 0 && text.at(i - 1).isHighSurrogate()))
        return -1;
    return int(code - 0xDC00);
}

bool hasEscapedBytes(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (escapedByteAt(text, i) >= 0)
            return true;
    return false;
}

QString pathFromNative(const QByteArray& bytes)
{
    // Pure ASCII takes the Latin-1 shortcut, which gives the same text.
    if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString path;
    path.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto [code, length] = decodeSequence(bytes, at);
        if (length == 0) {
            // Example: a lone byte 0xE9 becomes U+DCE9.
            path.append(QChar(char16_t(0xDC00 + uchar(bytes.at(at)))));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            path.append(QChar(QChar::highSurrogate(code)));
            path.append(QChar(QChar::lowSurrogate(code)));
        } else {
            path.append(QChar(char16_t(code)));
        }
        at += length;
    }
    return path;
}

QByteArray nativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar character = path.at(i);
        if (character.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(character, path.at(i + 1)));
            ++i;
        } else if (const int byte = escapedByteAt(path, i); byte >= 0) {
            // escapedByteAt gave a value from 0x80 to 0xFF, so the original byte is written back
            // unchanged.
            bytes.append(char(byte));
        } else {
            // A lone surrogate that stands for no byte has no UTF-8 form.
            appendUtf8(bytes, character.isSurrogate() ? U'\uFFFD' : char32_t(character.unicode()));
        }
    }
    return bytes;
}

} // namespace pantilo
