#pragma once

#include <QRect>
#include <QtGlobal>

namespace pantilo {

// The window is designed in twips, 15 to a pixel at 96 dots per inch; Qt scales the
// pixels for high-density screens.
constexpr int twipsPerPixel = 15;

inline int pixelsFromTwips(int twips)
{
    return qRound(double(twips) / twipsPerPixel);
}

inline QRect rectFromTwips(int left, int top, int width, int height)
{
    return QRect(pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width),
                 pixelsFromTwips(height));
}

} // namespace pantilo
