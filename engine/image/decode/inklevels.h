#pragma once

#include <QColor>

namespace pantilo {

// a × b / 255 rounded to the nearest level, for levels of 0 to 255: a colour scaled by what
// the black ink leaves, as the reference decoders turn CMYK into RGB (truncating makes
// colours a level darker).
constexpr int scaledLevel(int a, int b)
{
    const int product = a * b + 128;
    return ((product >> 8) + product) >> 8;
}

// The RGB of CMYK samples that give the ink (0 none, 255 full), as TIFF stores them.
inline QRgb rgbOfInks(const uchar* cmyk)
{
    const int white = 255 - cmyk[3];
    return qRgb(scaledLevel(255 - cmyk[0], white), scaledLevel(255 - cmyk[1], white),
                scaledLevel(255 - cmyk[2], white));
}

// The RGB of CMYK samples stored inverted (255 no ink), as Adobe writes them in JPEG files.
inline QRgb rgbOfInvertedInks(const uchar* cmyk)
{
    return qRgb(scaledLevel(cmyk[0], cmyk[3]), scaledLevel(cmyk[1], cmyk[3]),
                scaledLevel(cmyk[2], cmyk[3]));
}

} // namespace pantilo
