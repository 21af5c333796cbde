#include "engine/errors/conversions.h"

#include "engine/errors/runtimeerror.h"

#include <cmath>
#include <limits>

namespace pantilo {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Length of the number at the start of text (from position start), 0 when none.
int numberLength(const QString& text, int start)
{
    int i = start;
    const int n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    // Only ASCII digits count, not digits of other scripts.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        int exponentDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            ++j;
            ++exponentDigits;
        }
        // An exponent needs a digit, so "5e" measures 1 and leaves the e.
        if (exponentDigits > 0)
            i = j;
    }
    return i - start;
}

double parseNumber(const QString& text, int start, int length)
{
    QString number = text.mid(start, length);
    number.replace(u'd', u'e').replace(u'D', u'e');
    bool ok = false;
    const double value = number.toDouble(&ok);
    // An exponent too large, such as "1e999", gives infinity and raises Overflow.
    if (!ok || !std::isfinite(value))
        throw RuntimeError(Overflow);
    return value;
}

int skipBlanks(const QString& text, int i)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode rounds a half to even
}

template <typename Int> Int roundTo(double value)
{
    if (std::isnan(value))
        throw RuntimeError(Overflow);
    const double rounded = roundHalfEven(value);
    // The rounded value is checked: 32767.4 fits qint16, but 32767.5 rounds to 32768 and
    // overflows.
    if (rounded < double(std::numeric_limits<Int>::min())
        || rounded > double(std::numeric_limits<Int>::max()))
        throw RuntimeError(Overflow);
    return static_cast<Int>(rounded);
}

} // namespace

double toDoubleStrict(const QString& text)
{
    const int start = skipBlanks(text, 0);
    const int length = numberLength(text, start);
    // So "12 px" raises TypeMismatch, though leadingNumberValue gives 12.
    if (length == 0 || skipBlanks(text, start + length) != text.size())
        throw RuntimeError(TypeMismatch);
    return parseNumber(text, start, length);
}

bool isPositiveNumber(const QString& text)
{
    try {
        return toDoubleStrict(text) > 0;
    } catch (const RuntimeError&) {
        return false;
    }
}

double leadingNumberValue(const QString& text)
{
    const int start = skipBlanks(text, 0);
    const int length = numberLength(text, start);
    return length == 0 ? 0.0 : parseNumber(text, start, length);
}

qint16 roundToInt16(double value)
{
    return roundTo<qint16>(value);
}
qint32 roundToInt32(double value)
{
    return roundTo<qint32>(value);
}
quint8 roundToByte(double value)
{
    return roundTo<quint8>(value);
}

bool toBoolean(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Otherwise a number decides: "0" is false, "2.5" true.
    return toDoubleStrict(text) != 0.0;
}

} // namespace pantilo
