#pragma once

#include "engine/image/slides/slidelayout.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pantilo {

// A picture made the size of its slides, and the colour profile its pieces carry.
struct SlidePicture {
    QImage picture;
    QByteArray iccProfile;
};

// The picture scaled and cut to exactly fit.total() pixels (see slideLayout), to be cut into
// fit.rows × fit.columns pieces of fit.slide each. A picture that would have to be enlarged
// raises invalid property value (380) with tooSmallForSlides's words.
QImage fitToSlides(const QImage& picture, const SlideFit& fit);

// The same from a file, as it is shown (its orientation applied). A JPEG file is decoded at
// the smallest of libjpeg's reduced scales that still holds the slides' pixels, so that a
// 96-megapixel photograph for three slides never holds the whole picture. Its size is read
// before anything is decoded: a picture too small raises 380 at once. Raises what the
// decoders raise otherwise (53, 481, 7).
SlidePicture decodeForSlides(const QString& path, const SlideFit& fit);

} // namespace pantilo
