// The size guard's estimate of a split's peak memory, for bench/guard.sh to set beside the
// peak measured.
//
//   bench_guard make <kind> <out> <width> <height>
//       writes a picture of that kind: jpeg (baseline, 2×2 colour subsampling), progressive,
//       png (8-bit RGB), interlaced (the same, Adam7), bmp (24-bit), tiff (8-bit RGB,
//       deflate strips of 16 rows), tiffcmyk (the same in CMYK), tiffflat (8-bit RGB, every
//       pixel black, deflate strips of 64 rows: a huge picture in a few megabytes), webp
//       (quality 90). GIF files are made from a PNG by ImageMagick in the script.
//   bench_guard estimate <input> <rows> <columns>
//       prints the bytes the guard counts for the path the cutter takes with that grid, and
//       the path: "streamed" or "whole".

#include "engine/image/checks/imageguard.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/decode/owndecoder.h"
#include "engine/image/decode/picturedecoder.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/pngfixtures.h"
#include "tests/support/tifffixtures.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>

using namespace pantilo;

namespace {

bool make(const QString& kind, const QString& path, int width, int height)
{
    if (kind.startsWith(QLatin1String("tiff"))) {
        tifffixture::Layout layout;
        layout.kind =
            kind == QLatin1String("tiffcmyk") ? tifffixture::Kind::Cmyk : tifffixture::Kind::Rgb;
        return tifffixture::write(path, width, height, layout);
    }
    const QImage picture = jpegfixture::detailedImage(width, height);
    if (kind == QLatin1String("jpeg") || kind == QLatin1String("progressive"))
        return jpegfixture::write(path, jpegfixture::encode(picture,
                                                            kind == QLatin1String("jpeg")
                                                                ? jpegfixture::Layout::Colour420
                                                                : jpegfixture::Layout::Progressive,
                                                            92));
    if (kind == QLatin1String("interlaced"))
        return pngfixture::writeInterlacedPng(path, picture);
    QImageWriter writer(path, kind == QLatin1String("png")   ? "png"
                              : kind == QLatin1String("bmp") ? "bmp"
                                                             : "webp");
    writer.setQuality(90);
    return writer.write(kind == QLatin1String("bmp") || kind == QLatin1String("png")
                            ? picture.convertToFormat(QImage::Format_RGB888)
                            : picture);
}

// The guard's count for the path loadPicture takes (see PictureCutter::loadPicture).
void estimate(const QString& path, int rows, int columns)
{
    checkPictureFile(path);
    if (const std::unique_ptr<RowSource> source = openRowSource(path)) {
        std::printf("%lld streamed\n",
                    static_cast<long long>(
                        streamedPeakBytes(source->size(), source->format(), rows, columns)
                        + source->heldBytes()));
        return;
    }
    const bool turned = pictureTransformation(path) != QImageIOHandler::TransformationNone;
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    if (const std::unique_ptr<OwnDecoder> own = openOwnDecoder(path)) {
        size = own->size();
        format = own->format();
    } else {
        QImageReader reader(path);
        size = reader.size();
        format = headerFormat(reader);
    }
    std::printf("%lld whole\n",
                static_cast<long long>(wholePicturePeakBytes(size, format, rows, columns, turned)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 6 && arguments[1] == QLatin1String("make"))
        return make(arguments[2], arguments[3], arguments[4].toInt(), arguments[5].toInt()) ? 0 : 1;
    if (arguments.size() == 5 && arguments[1] == QLatin1String("estimate")) {
        estimate(arguments[2], arguments[3].toInt(), arguments[4].toInt());
        return 0;
    }
    std::fprintf(stderr, "usage: bench_guard make <kind> <out> <width> <height>\n"
                         "       bench_guard estimate <input> <rows> <columns>\n");
    return 2;
}
