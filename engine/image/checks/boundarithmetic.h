#pragma once

#include <QtGlobal>

#include <limits>

namespace pantilo {

// The arithmetic of the data bounds: sizes come from headers an attacker writes, so every
// sum and product saturates at Unbounded instead of overflowing, and a saturated size is
// never judged to be held by a file.
namespace boundarithmetic {

inline constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();

// For non-negative terms.
inline qint64 product(qint64 a, qint64 b)
{
    qint64 result = 0;
    return qMulOverflow(a, b, &result) ? Unbounded : result;
}

inline qint64 sum(qint64 a, qint64 b)
{
    qint64 result = 0;
    return qAddOverflow(a, b, &result) ? Unbounded : result;
}

// a ÷ b rounded up, for a ≥ 0 and b > 0.
inline qint64 ceilDiv(qint64 a, qint64 b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace boundarithmetic

} // namespace pantilo
