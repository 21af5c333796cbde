/*
 * Decides whether a piece is blank by tracking the lowest and highest level of each channel over
 * its visible pixels. addImage reads four 8- and 32-bit formats directly through addRows and
 * converts any other format to ARGB32 one row at a time. addRows feeds each pixel that shows,
 * unpremultiplied, to addColour. The first channel whose spread exceeds twice the tolerance sets
 * m_ruledOut, which ends both loops.
 */
#include "engine/image/cells/blankcheck.h"

#include <algorithm>

namespace pantilo {

void BlankCheck::addColour(QRgb colour)
{
    // A run of one colour skips the channel work; the comparison with m_last counts only once
    // m_seen is set.
    if (m_seen && colour == m_last)
        return;
    const std::array<int, 4> channels{qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour)};
    if (!m_seen) {
        m_seen = true;
        m_lowest = channels;
        m_highest = channels;
    }
    m_last = colour;
    // Within the tolerance of one colour: each channel's range at most twice the tolerance.
    for (size_t channel = 0; channel < channels.size(); ++channel) {
        m_lowest[channel] = std::min(m_lowest[channel], channels[channel]);
        m_highest[channel] = std::max(m_highest[channel], channels[channel]);
        // The colours fit within the tolerance of one middle colour only while each span is at
        // most 2t. With tolerance 3, levels 100 and 106 span 6 and pass, while 107 spans 7 and
        // rules the piece out.
        if (m_highest[channel] - m_lowest[channel] > 2 * m_tolerance)
            m_ruledOut = true;
    }
}

void BlankCheck::addRows(const uchar* first, qsizetype stride, int width, int count,
                         QImage::Format format)
{
    for (int row = 0; row < count && !m_ruledOut; ++row) {
        const uchar* line = first + row * stride;
        const auto* pixels = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < width && !m_ruledOut; ++x) {
            switch (format) {
            case QImage::Format_Grayscale8:
                addColour(qRgb(line[x], line[x], line[x]));
                break;
            case QImage::Format_RGB32:
                // The top byte is forced to 0xff, so every RGB32 pixel counts as fully opaque.
                addColour(pixels[x] | 0xff000000u);
                break;
            case QImage::Format_ARGB32_Premultiplied:
                // Pixels with zero alpha are ignored, so a fully transparent piece never sets
                // m_seen and stays blank.
                if (qAlpha(pixels[x]) != 0)
                    addColour(qUnpremultiply(pixels[x]));
                break;
            default: // ARGB32
                if (qAlpha(pixels[x]) != 0)
                    addColour(pixels[x]);
                break;
            }
        }
    }
}

void BlankCheck::addImage(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        addRows(image.constBits(), image.bytesPerLine(), image.width(), image.height(),
                image.format());
        return;
    default:
        break;
    }
    // Other formats a row at a time, so that a piece with content is ruled out early.
    for (int y = 0; y < image.height() && !m_ruledOut; ++y) {
        // The row is converted to ARGB32, which addRows reads through its default branch.
        const QImage row =
            image.copy(0, y, image.width(), 1).convertToFormat(QImage::Format_ARGB32);
        addRows(row.constBits(), row.bytesPerLine(), row.width(), 1, row.format());
    }
}

bool isBlankPicture(const QImage& picture, int tolerance)
{
    // A picture with no pixels adds nothing and counts as blank.
    BlankCheck check(tolerance);
    check.addImage(picture);
    return check.blank();
}

} // namespace pantilo
