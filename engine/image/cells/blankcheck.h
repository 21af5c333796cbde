#pragma once

#include <QImage>

#include <array>

namespace pantilo {

// Tells a blank piece from its pixels, given row by row: one whose pixels are all fully
// transparent, or whose pixels that show are all within `tolerance` levels of one colour
// in each channel (red, green, blue and alpha; 0: all the very same colour). It stops
// looking at the first pixel that rules it out, so a piece with content costs next to
// nothing.
class BlankCheck {
public:
    explicit BlankCheck(int tolerance) : m_tolerance(tolerance) {}

    // Rows of Grayscale8, RGB32, ARGB32 or ARGB32_Premultiplied pixels, stride bytes apart.
    void addRows(const uchar* first, qsizetype stride, int width, int count, QImage::Format format);
    // A picture of any format.
    void addImage(const QImage& image);
    // False as soon as a pixel ruled it out.
    bool blank() const { return !m_ruledOut; }

private:
    void addColour(QRgb colour);

    int m_tolerance;
    bool m_ruledOut = false;
    bool m_seen = false;            // a pixel that shows has come
    QRgb m_last = 0;                // the last colour taken in, skipped when it repeats
    std::array<int, 4> m_lowest{};  // per channel, over the pixels that show
    std::array<int, 4> m_highest{}; // per channel, over the pixels that show
};

// Whether the picture is blank by BlankCheck's rule.
bool isBlankPicture(const QImage& picture, int tolerance);

} // namespace pantilo
