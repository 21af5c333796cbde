#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <functional>
#include <vector>

// JPEG files of every layout the streaming decoder meets, written with libjpeg directly so
// that colour spaces Qt does not write (CMYK) and scan layouts (progressive, restart
// markers, full-resolution colour) can be had too.
namespace jpegfixture {

enum class Layout { Colour420, Colour444, Gray, Cmyk, Progressive, ProgressiveGray, Restarts };

// A picture with fine detail everywhere, so that every block of the file differs.

inline QImage detailedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) % 48);
            image.setPixel(
                x, y,
                qRgb((x * 3 + noise) % 256, (y * 5 + noise) % 256, (x * y / 7 + noise) % 256));
        }
    }
    return image;
}

namespace detail {

inline void applyLayout(jpeg_compress_struct& info, Layout layout)
{
    switch (layout) {
    case Layout::Colour444:
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        break;
    case Layout::Cmyk:
        jpeg_set_colorspace(&info, JCS_CMYK); // writes the Adobe marker
        break;
    case Layout::Progressive:
    case Layout::ProgressiveGray:
        jpeg_simple_progression(&info);
        break;
    case Layout::Restarts:
        info.restart_interval = 1;
        break;
    default:
        break;
    }
}

// The input row for the layout: RGB, gray or CMYK bytes.
inline void fillRow(const QImage& picture, int y, Layout layout, std::vector<uchar>& row)
{
    const bool gray = layout == Layout::Gray || layout == Layout::ProgressiveGray;
    const int components = gray ? 1 : layout == Layout::Cmyk ? 4 : 3;
    row.resize(size_t(picture.width() * components));
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb pixel = picture.pixel(x, y);
        uchar* out = row.data() + x * components;
        if (gray) {
            out[0] = uchar(qGray(pixel));
        } else if (components == 4) {
            out[0] = uchar(qRed(pixel));
            out[1] = uchar(qGreen(pixel));
            out[2] = uchar(qBlue(pixel));
            out[3] = uchar(255 - (x + y) % 200);
        } else {
            out[0] = uchar(qRed(pixel));
            out[1] = uchar(qGreen(pixel));
            out[2] = uchar(qBlue(pixel));
        }
    }
}

} // namespace detail

// How a picture given a row at a time is compressed: its size, the colour space of its
// rows (RGB, gray or CMYK samples), the quality, what to change on top of libjpeg's defaults
// and a colour profile for APP2 markers (several when it is larger than one holds).
struct Compression {
    int width = 0;
    int height = 0;
    J_COLOR_SPACE space = JCS_RGB;
    int quality = 85;
    std::function<void(jpeg_compress_struct&)> configure = {};
    QByteArray iccProfile = {};
};

namespace detail {

// Compresses into the destination already set on info; rowAt(y) gives row y's samples.
template <typename RowAt>
void compress(jpeg_compress_struct& info, const Compression& settings, RowAt rowAt)
{
    info.image_width = JDIMENSION(settings.width);
    info.image_height = JDIMENSION(settings.height);
    info.input_components = settings.space == JCS_GRAYSCALE ? 1
                            : settings.space == JCS_CMYK    ? 4
                                                            : 3;
    info.in_color_space = settings.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    if (settings.configure)
        settings.configure(info);
    jpeg_start_compress(&info, TRUE);
    if (!settings.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info,
                               reinterpret_cast<const JOCTET*>(settings.iccProfile.constData()),
                               unsigned(settings.iccProfile.size()));
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(rowAt(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

} // namespace detail

// The JPEG file's bytes, made in memory. rowAt(y) returns a pointer to row y's samples.
template <typename RowAt> QByteArray compressToMemory(const Compression& settings, RowAt rowAt)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    detail::compress(info, settings, rowAt);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Writes the JPEG file at path as it is compressed, so that a picture of any size is written
// without holding it, or its file, in memory. rowAt(y) returns a pointer to row y's samples.
template <typename RowAt>
bool compressToFile(const QString& path, const Compression& settings, RowAt rowAt)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    detail::compress(info, settings, rowAt);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Encodes the picture in the layout; a colour profile, when given, goes into APP2 markers
// (several when it is larger than one holds).
inline QByteArray encode(const QImage& picture, Layout layout, int quality = 85,
                         const QByteArray& iccProfile = {})
{
    const bool gray = layout == Layout::Gray || layout == Layout::ProgressiveGray;
    Compression settings;
    settings.width = picture.width();
    settings.height = picture.height();
    settings.space = gray ? JCS_GRAYSCALE : layout == Layout::Cmyk ? JCS_CMYK : JCS_RGB;
    settings.quality = quality;
    settings.configure = [layout](jpeg_compress_struct& info) {
        detail::applyLayout(info, layout);
    };
    settings.iccProfile = iccProfile;
    std::vector<uchar> row;
    return compressToMemory(settings, [&](int y) {
        detail::fillRow(picture, y, layout, row);
        return row.data();
    });
}

// How the Orientation tag is stored: SHORT as the standard says, or LONG as some cameras
// write it; in little-endian (II) or big-endian (MM) order.
enum class OrientationEntry { ShortLittle, ShortBig, LongLittle, LongBig };

// An EXIF block (from its "Exif\0\0" mark on) that holds only the Orientation tag (1 to 8).
inline QByteArray orientationExif(quint16 orientation,
                                  OrientationEntry entry = OrientationEntry::ShortLittle)
{
    const bool big = entry == OrientationEntry::ShortBig || entry == OrientationEntry::LongBig;
    const bool isLong = entry == OrientationEntry::LongLittle || entry == OrientationEntry::LongBig;
    const auto number = [big](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char(value >> (8 * (big ? bytes - 1 - i : i))));
        return out;
    };
    QByteArray exif("Exif\0\0", 6);
    exif.append(big ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4)).append(number(8, 4));
    exif.append(number(1, 2)); // one entry: Orientation, count 1
    exif.append(number(0x0112, 2)).append(number(isLong ? 4 : 3, 2)).append(number(1, 4));
    exif.append(isLong ? number(orientation, 4) : number(orientation, 2) + QByteArray(2, '\0'));
    exif.append(4, '\0'); // no next IFD
    return exif;
}

// The file with an EXIF segment right after its start marker that holds only the
// Orientation tag (1 to 8).
inline QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation,
                                  OrientationEntry entry = OrientationEntry::ShortLittle)
{
    const QByteArray exif = orientationExif(orientation, entry);
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A made-up ICC profile of the given size whose header names the data colour space
// ("RGB ", "GRAY", "CMYK"); its bytes differ all along, so that a piece must carry it whole.
inline QByteArray fakeIccProfile(int size, const QByteArray& colourSpace)
{
    QByteArray profile(size, '\0');
    for (int i = 0; i < size; ++i)
        profile[i] = char((i * 7 + i / 251) & 0xFF);
    const quint32 length = quint32(size);
    for (int i = 0; i < 4; ++i)
        profile[i] = char(length >> (24 - 8 * i));
    profile.replace(16, 4, colourSpace);
    profile.replace(36, 4, "acsp");
    return profile;
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes the JPEG file of a detailed width × height picture at path; its bytes, or none
// when the file could not be written.
inline QByteArray writeDetailed(const QString& path, int width, int height,
                                Layout layout = Layout::Colour420, int quality = 85)
{
    const QByteArray bytes = encode(detailedImage(width, height), layout, quality);
    return write(path, bytes) ? bytes : QByteArray();
}

} // namespace jpegfixture
