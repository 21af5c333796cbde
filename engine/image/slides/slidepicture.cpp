/*
 * Makes the picture for slides, either from an image in memory or from a file. A JPEG whose size
 * can be read has its layout worked out from the header size, turned by its orientation. It is
 * then decoded at a reduced libjpeg scale, and the region is mapped onto the decoded pixels before
 * resampleRegion. Any other file is decoded whole and passed through fitToSlides.
 */
#include "engine/image/slides/slidepicture.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/decode/nativeimagereader.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/previewdecoder.h"
#include "engine/image/slides/resample.h"

#include <QImageReader>

#include <cmath>

namespace pantilo {

namespace {

// Turns the absence of a layout into error 380, carrying the explanation.
SlideLayout layoutOrRefusal(const QSize& pictureSize, const SlideFit& fit)
{
    const std::optional<SlideLayout> layout = slideLayout(pictureSize, fit);
    if (!layout)
        throw RuntimeError(InvalidPropertyValue, tooSmallForSlides(pictureSize, fit));
    return *layout;
}

// The size libjpeg decodes the stored picture at: the smallest of its reduced scales that
// still holds scale's share of every side.
QSize reducedJpegSize(const QSize& stored, double scale)
{
    // Each side is rounded up, so the decode never holds fewer pixels than the scaled region
    // needs.
    const QSize needed(int(std::ceil(stored.width() * scale)),
                       int(std::ceil(stored.height() * scale)));
    // With 4 eighths, a stored 4001 × 3000 picture decodes at (16004 + 7) / 8 = 2001 by 1500.
    const int eighths = jpegScaleEighths(stored, needed);
    // libjpeg rounds a scaled side up.
    return QSize(int((qint64(stored.width()) * eighths + 7) / 8),
                 int((qint64(stored.height()) * eighths + 7) / 8));
}

QRectF scaledRegion(const QRectF& region, const QSize& from, const QSize& to)
{
    const double across = double(to.width()) / from.width();
    const double down = double(to.height()) / from.height();
    return QRectF(region.x() * across, region.y() * down, region.width() * across,
                  region.height() * down);
}

} // namespace

QImage fitToSlides(const QImage& picture, const SlideFit& fit)
{
    const SlideLayout layout = layoutOrRefusal(picture.size(), fit);
    return resampleRegion(picture, layout.region, fit.total());
}

SlidePicture decodeForSlides(const QString& path, const SlideFit& fit)
{
    checkPictureFile(path);
    const QImageIOHandler::Transformations turning = pictureTransformation(path);
    const bool sideways = turning.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize stored = NativeImageReader(path).reader().size();
    // Anything that is not a JPEG, or whose size the reader cannot give, is decoded in full.
    if (!hasJpegSignature(path) || !stored.isValid()) {
        const QImage picture = decodePicture(path);
        return {fitToSlides(picture, fit), sourceIccProfile(path, picture)};
    }
    // The layout is measured in the picture as shown, so a sideways picture's stored size is
    // turned first.
    const QSize shown = sideways ? stored.transposed() : stored;
    const SlideLayout layout = layoutOrRefusal(shown, fit);
    const QSize reduced = reducedJpegSize(stored, layout.scale);
    // The reduced size, worked out in stored sides, is turned back for a sideways picture to match
    // shown.
    const QImage picture = decodePreview(path, sideways ? reduced.transposed() : reduced).image;
    // Separate ratios across and down map shown pixels onto the decoded ones, since rounding each
    // decoded side up can make them differ slightly.
    const QRectF region = scaledRegion(layout.region, shown, picture.size());
    return {resampleRegion(picture, region, fit.total()), sourceIccProfile(path, picture)};
}

} // namespace pantilo
