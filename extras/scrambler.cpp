#include "extras/scrambler.h"

#include "engine/errors/runtimeerror.h"

#include <limits>

namespace pantilo {

namespace {

using ByteStep = int (*)(int textByte, int keyByte);

int addWrapping(int textByte, int keyByte)
{
    const int sum = textByte + keyByte;
    return sum > 255 ? sum - 255 : sum;
}

int subtractWrapping(int textByte, int keyByte)
{
    const int difference = textByte - keyByte;
    return difference < 1 ? difference + 255 : difference;
}

// The walk shared by both directions. The position counts like the original 16-bit
// loop counter: a longer text fails at once, a text of exactly the limit once every byte
// is done and the counter would step past it.
QByteArray walk(const QByteArray& bytes, const QByteArray& key, const Yield& yield, ByteStep step)
{
    constexpr qsizetype positionLimit = std::numeric_limits<qint16>::max();
    if (bytes.size() > positionLimit)
        throw RuntimeError(Overflow);
    if (key.isEmpty() && !bytes.isEmpty())
        throw RuntimeError(InvalidCall);
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype keyPosition = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (yield)
            yield();
        const int textByte = static_cast<unsigned char>(bytes.at(i));
        const int keyByte = static_cast<unsigned char>(key.at(keyPosition));
        keyPosition = (keyPosition + 1) % key.size();
        result.append(static_cast<char>(step(textByte, keyByte)));
    }
    if (bytes.size() == positionLimit)
        throw RuntimeError(Overflow);
    return result;
}

} // namespace

QByteArray scrambleBytes(const QByteArray& bytes, const QByteArray& key, const Yield& yield)
{
    return walk(bytes, key, yield, addWrapping);
}

QByteArray unscrambleBytes(const QByteArray& bytes, const QByteArray& key, const Yield& yield)
{
    return walk(bytes, key, yield, subtractWrapping);
}

QString scrambleText(const QString& text, const QString& key, const Yield& yield)
{
    return QString::fromLatin1(scrambleBytes(text.toUtf8(), key.toUtf8(), yield));
}

QString unscrambleText(const QString& scrambled, const QString& key, const Yield& yield)
{
    return QString::fromUtf8(unscrambleBytes(scrambled.toLatin1(), key.toUtf8(), yield));
}

} // namespace pantilo
