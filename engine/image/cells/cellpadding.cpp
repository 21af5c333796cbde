/*
 * Builds the pieces that reach beyond the picture. pieceBackground settles the fill colour from
 * the choice made and the piece format. paddedCell makes a piece of the full size, in a format
 * that can hold that colour, fills it, and copies the source's pixels into its top left corner.
 * streamedBackgroundPixel gives the same colour as one raw pixel for streamed rows.
 */
#include "engine/image/cells/cellpadding.h"

#include "engine/errors/runtimeerror.h"

#include <cstring>

namespace pantilo {

QColor pieceBackground(const QColor& chosen, PieceFormat format)
{
    if (!chosen.isValid())
        return format == PieceFormat::Png ? QColor(Qt::transparent) : QColor(Qt::white);
    QColor background = chosen;
    if (format != PieceFormat::Png)
        background.setAlpha(255);
    return background;
}

namespace {

bool isGray(QRgb colour)
{
    return qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour);
}

// The source's format when it holds the background as it is, byte-aligned; else 32-bit.
QImage::Format paddedFormat(const QImage& source, const QColor& background)
{
    // A translucent background rules out formats without alpha. A background that is not grey also
    // rules out the grayscale formats.
    const bool opaque = background.alpha() == 255;
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
        if (opaque)
            return source.format();
        break;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        if (opaque && isGray(background.rgb()))
            return source.format();
        break;
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA64:
        // These formats hold alpha, so any background fits them as it is.
        return source.format();
    default:
        break;
    }
    return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;
}

} // namespace

QImage paddedCell(const QImage& source, const QRect& pixels, const QSize& pieceSize,
                  const QColor& background)
{
    // The piece takes pieceSize, not the size of pixels, so the fill shows wherever the copy does
    // not reach.
    QImage piece(pieceSize, paddedFormat(source, background));
    if (piece.isNull())
        throw RuntimeError(OutOfMemory);
    piece.fill(background);
    if (source.isNull() || pixels.isEmpty())
        return piece;
    piece.setDotsPerMeterX(source.dotsPerMeterX());
    piece.setDotsPerMeterY(source.dotsPerMeterY());
    // Converting to the piece's format lets each row be copied byte for byte.
    const QImage part = source.copy(pixels).convertToFormat(piece.format());
    if (part.isNull())
        throw RuntimeError(OutOfMemory);
    // Each row copies only the part's width. A 300-pixel part of a 32-bit piece copies 1200 bytes
    // per row, and the rest of the row stays background.
    const qsizetype rowBytes = qsizetype(part.width()) * (part.depth() / 8);
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(piece.scanLine(y), part.constScanLine(y), size_t(rowBytes));
    return piece;
}

quint32 streamedBackgroundPixel(const QColor& background, QImage::Format format)
{
    const QRgb opaque = background.rgb() | 0xff000000u;
    // Grayscale8 rows take the colour's grey level as one byte; RGB32 and ARGB32 rows take the
    // colour with alpha 255.
    return format == QImage::Format_Grayscale8 ? quint32(qGray(opaque)) : quint32(opaque);
}

} // namespace pantilo
