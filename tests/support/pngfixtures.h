#pragma once

#include <QFile>
#include <QImage>
#include <QString>

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace pngfixture {

// The file's colour type for pixels of the picture's format: gray, RGB or, with alpha, RGBA.
enum class PngKind { Gray, GrayAlpha, Rgb, Rgba };

// How the file's data is laid out: interlaced (Adam7) or not, every row under one filter
// (PNG_FILTER_NONE … PNG_ALL_FILTERS; libpng's choice when negative), the data spread over
// many small chunks or not.
struct PngLayout {
    bool interlaced = false;
    int filter = -1;
    bool smallChunks = false;
};

// Writes the picture as an 8-bit PNG of the given kind with libpng. Gray with alpha takes
// the green channel as its gray.
inline bool writePng(const QString& path, const QImage& picture, PngKind kind,
                     const PngLayout& layout)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int channels = kind == PngKind::Gray        ? 1
                         : kind == PngKind::GrayAlpha ? 2
                         : kind == PngKind::Rgb       ? 3
                                                      : 4;
    const int colourType = kind == PngKind::Gray        ? PNG_COLOR_TYPE_GRAY
                           : kind == PngKind::GrayAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                           : kind == PngKind::Rgb       ? PNG_COLOR_TYPE_RGB
                                                        : PNG_COLOR_TYPE_RGB_ALPHA;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<std::vector<png_byte>> rows(size_t(picture.height()));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* from = rgba.constScanLine(y);
        std::vector<png_byte>& row = rows[size_t(y)];
        for (int x = 0; x < picture.width(); ++x, from += 4) {
            if (kind == PngKind::Gray)
                row.push_back(gray.constScanLine(y)[x]);
            else if (kind == PngKind::GrayAlpha)
                row.insert(row.end(), {from[1], from[3]});
            else
                row.insert(row.end(), from, from + channels);
        }
        pointers.push_back(row.data());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                     colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (layout.filter >= 0)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filter);
        if (layout.smallChunks)
            png_set_compression_buffer_size(png, 64);
        png_write_info(png, info);
        png_write_image(png, pointers.data()); // every pass
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// Writes the picture as an interlaced (Adam7) 8-bit RGB or gray PNG with libpng.
inline bool writeInterlacedPng(const QString& path, const QImage& picture, bool gray = false)
{
    return writePng(path, picture, gray ? PngKind::Gray : PngKind::Rgb, PngLayout{true});
}

} // namespace pngfixture
