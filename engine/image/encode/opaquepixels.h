#pragma once

#include <QImage>

namespace pantilo {

// The pixels of a piece that holds no alpha (BMP, JPEG), in a layout whose rows the writers
// read as they are: 32-bit RGB, 32-bit ARGB (its alpha left unread) or 8-bit gray. Every
// pixel keeps the colour it has without its alpha, whatever kind of source it comes from: a
// transparent pixel of an RGBA picture, of a palette or colour-keyed one, or of gray with
// alpha shows its stored colour, as the reference converters give it, never the black that
// blending onto black would make of it.
QImage opaquePixels(const QImage& picture);

} // namespace pantilo
