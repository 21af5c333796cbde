#pragma once

#include "engine/image/encode/pieceformat.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

namespace pantilo {

// The background of the part of a padded piece beyond the picture: the colour chosen, or
// (none chosen, an invalid colour) transparent in PNG pieces and white in the others.
// Formats without transparency take the chosen colour as opaque.
QColor pieceBackground(const QColor& chosen, PieceFormat format);

// A piece of pieceSize whose top left part is the source's pixels (pixels, within the
// source; it may be empty) and the rest the background. Kept in the source's format where
// that format can hold the background, else in ARGB32 (RGB32 for an opaque background).
// Raises out of memory (7) when the piece cannot be held.
QImage paddedCell(const QImage& source, const QRect& pixels, const QSize& pieceSize,
                  const QColor& background);

// The background as one pixel of a streamed row format (Grayscale8, RGB32 or ARGB32),
// opaque: streamed pieces are of formats without transparency.
quint32 streamedBackgroundPixel(const QColor& background, QImage::Format format);

} // namespace pantilo
