// Writes a photograph-like test picture of any size without holding it in memory: smooth
// shading, edges and fine grain, so that it decodes and encodes like a camera's JPEG.
//
//   bench_makeinput <out.jpg|out.png> <width> <height> [flat]
//
// JPEG files are written a row at a time at quality 92 with 2×2 colour subsampling, as
// cameras do; PNG files are built in memory (meant for the 12 MP input only). With "flat",
// a PNG file is written a row at a time with libpng, non-interlaced 8-bit RGB, every pixel
// black: a valid picture of hundreds of megapixels in a few megabytes, as scans and
// renderings give.

#include "tests/support/jpegfixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>
#include <png.h>
#include <vector>

namespace {

// A cheap hash that gives the grain and the texture: the same pixel always gets the same
// value, so every run writes the same file.
quint32 hash(quint32 x, quint32 y)
{
    quint32 h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

void fillRow(int y, int width, int height, uchar* rgb)
{
    const double v = double(y) / height;
    for (int x = 0; x < width; ++x) {
        const double u = double(x) / width;
        // Sky to ground shading, a few soft shapes, and edges every so often.
        double base = 150 + 70 * std::sin(u * 5.3 + v * 2.1) * std::cos(v * 7.7 - u * 1.3);
        if ((int(u * 37 + std::sin(v * 11) * 3) % 5) == 0)
            base -= 60;
        const quint32 grain = hash(quint32(x), quint32(y));
        const int noise = int(grain & 15) - 8;
        const int texture = int((hash(quint32(x / 6), quint32(y / 6)) >> 8) & 31) - 16;
        const int value = int(base) + noise + texture;
        rgb[3 * x + 0] = uchar(qBound(0, value + int(40 * v), 255));
        rgb[3 * x + 1] = uchar(qBound(0, value - 10 + int(20 * u), 255));
        rgb[3 * x + 2] = uchar(qBound(0, value - 30 + int(60 * (1 - v)), 255));
    }
}

int writeJpeg(const QString& path, int width, int height)
{
    jpegfixture::Compression settings;
    settings.width = width;
    settings.height = height;
    settings.quality = 92;
    std::vector<uchar> row(size_t(width) * 3);
    const bool written = jpegfixture::compressToFile(path, settings, [&](int y) {
        fillRow(y, width, height, row.data());
        return row.data();
    });
    return written ? 0 : 1;
}

int writePng(const QString& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        fillRow(y, width, height, picture.scanLine(y));
    return picture.save(path, "PNG") ? 0 : 1;
}

int writeFlatPng(const QString& path, int width, int height)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return 1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    std::vector<uchar> row(size_t(width) * 3, 0);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool flat = arguments.size() == 5 && arguments[4] == QLatin1String("flat");
    if (arguments.size() != 4 && !flat) {
        std::fprintf(stderr, "usage: bench_makeinput <out.jpg|out.png> <width> <height> [flat]\n");
        return 2;
    }
    const QString path = arguments[1];
    const int width = arguments[2].toInt();
    const int height = arguments[3].toInt();
    if (width < 1 || height < 1)
        return 2;
    if (flat)
        return writeFlatPng(path, width, height);
    return path.endsWith(QLatin1String(".png")) ? writePng(path, width, height)
                                                : writeJpeg(path, width, height);
}
