#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace pantilo {

// A picture reduced for the screen, turned the way the user sees it.
struct PreviewPicture {
    QImage image;   // fits within the bound it was decoded for
    QSize fullSize; // the whole picture's size, orientation applied
};

// The libjpeg scale, in eighths (1 to 8), that gives the smallest decoded picture still at
// least as large as the stored size fitted into bound: a 12000 × 8000 picture for a
// 1600 × 1200 bound decodes at 1/8 (1500 × 1000), the fit being 1600 × 1067 would need 2/8.
// A picture that fits already decodes at 8/8.
int jpegScaleEighths(const QSize& storedSize, const QSize& bound);

// Decodes the file reduced to fit within bound (in the orientation the user sees) and
// turned by its orientation tag. A JPEG file is decoded by libjpeg at a reduced scale, so
// the whole picture is never held; other files through the image reader with a scaled
// size (the reader's plugin decides whether it decodes reduced or scales afterwards).
// The full size comes from the header. A missing file raises 53, one that cannot be
// decoded (a JPEG file that is cut short included) 481, one too big for memory 7.
// Safe to call on any thread. The image reader's allocation limit is left as the caller
// set it: the run and the preview turn it off and leave the judgement to the size guard.
PreviewPicture decodePreview(const QString& path, const QSize& bound);

} // namespace pantilo
