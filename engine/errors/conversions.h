#pragma once

#include <QString>
#include <QtGlobal>

namespace pantilo {

// The runtime's conversions of texts and numbers. Failures raise RuntimeError.

// The whole text as a number: blanks around it allowed, "." as the decimal point;
// anything else raises type mismatch (13).
double toDoubleStrict(const QString& text);
// Whether the whole text is a number above zero (a grid count the run accepts to cut by).
bool isPositiveNumber(const QString& text);

// The value of the number the text begins with (after leading blanks); 0 when none.
double leadingNumberValue(const QString& text);

// Rounding to the nearest integer, a half to the even neighbour; outside the type's
// range raises overflow (6).
qint16 roundToInt16(double value);
qint32 roundToInt32(double value);
quint8 roundToByte(double value);

// Text to Boolean: a number is true when not zero; "True"/"False" in any letter case;
// anything else raises type mismatch (13).
bool toBoolean(const QString& text);

} // namespace pantilo
