#include "engine/image/encode/opaquepixels.h"

namespace pantilo {

QImage opaquePixels(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8:
        return picture;
    default:
        break;
    }
    // Converting a picture with alpha to 32-bit RGB would blend it onto black; to ARGB it
    // keeps each colour as stored (a premultiplied one divided back).
    if (picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_ARGB32);
    return picture.convertToFormat(picture.isGrayscale() ? QImage::Format_Grayscale8
                                                         : QImage::Format_RGB32);
}

} // namespace pantilo
