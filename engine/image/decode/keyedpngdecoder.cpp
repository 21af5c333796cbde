/*
 * Decodes, with libpng directly, PNG files whose tRNS colour key the image reader gets wrong.
 * open() checks the signature, reads the header through one Reading and keeps the path, size,
 * format and, for gray files, a colour table. That Reading closes when open() returns. read()
 * allocates the picture first and points libpng's row list at its scanlines. It then opens a fresh
 * Reading that reads the header again and decodes straight into the picture.
 */
#include "engine/image/decode/keyedpngdecoder.h"

#include "engine/platform/nativepath.h"
#include "engine/platform/regularfile.h"

#include <cstdio>
#include <new>
#include <png.h>
#include <vector>

namespace pantilo {

// One libpng reader over one file. The routines that call into libpng come back through
// its longjmp and hold nothing with a destructor in their own frames.
struct KeyedPngDecoder::Reading {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit Reading(const QByteArray& path)
    {
        file = openRegularFileStream(path);
        if (!file)
            return;
        // The error callback returns at once, so a libpng failure comes back only through the
        // longjmp to the setjmp of readHeader, readLevels or readPixels.
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                     [](png_structp, png_const_charp) {});
        info = png ? png_create_info_struct(png) : nullptr;
        // Raises libpng's width and height limits to 0x7FFFFFFF, so a large header is not refused
        // here.
        if (info)
            png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }

    // Reads the header; false when libpng refuses it.
    bool readHeader()
    {
        // Fails without calling libpng when the file, the read struct or the info struct could not
        // be made; a later libpng error lands here with a nonzero setjmp.
        if (!info || setjmp(png_jmpbuf(png)))
            return false;
        png_init_io(png, file);
        png_read_info(png, info);
        return true;
    }
    bool keyed() const
    {
        const int colourType = png_get_color_type(png, info);
        return png_get_bit_depth(png, info) == 16
               && (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_GRAY)
               && png_get_valid(png, info, PNG_INFO_tRNS);
    }
    bool grayKeyed() const
    {
        return png_get_bit_depth(png, info) <= 8
               && png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY
               && png_get_valid(png, info, PNG_INFO_tRNS);
    }
    // The gray levels of a file of 8 bits or fewer, the key's transparent with its own
    // colour kept.
    QList<QRgb> grayKeyTable() const
    {
        // levels is 2 to the bit depth, so levels − 1 is at least 1. For depth 2 there are 4
        // levels, with grays 0, 85, 170 and 255; for depth 8 each gray equals its level.
        const int levels = 1 << png_get_bit_depth(png, info);
        png_color_16p key = nullptr;
        // When libpng gives no key, key stays null and every level is opaque.
        png_get_tRNS(png, info, nullptr, nullptr, &key);
        QList<QRgb> table;
        for (int level = 0; level < levels; ++level) {
            const int gray = level * 255 / (levels - 1);
            const bool transparent = key && key->gray == level;
            table.append(qRgba(gray, gray, gray, transparent ? 0 : 255));
        }
        return table;
    }
    // Decodes the gray levels of such a file into rows of a byte a pixel; false when libpng
    // gave up.
    bool readLevels(png_bytep* rows)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        // Unpacks 1-, 2- and 4-bit pixels to a byte each, keeping the level itself unscaled, so
        // each byte indexes grayKeyTable.
        png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // After the transforms a row must be exactly one byte a pixel, or it would not match the
        // Indexed8 scanlines.
        if (png_get_rowbytes(png, info) != png_get_image_width(png, info))
            return false;
        png_read_image(png, rows);
        return true;
    }
    // Decodes into rows, each of 16-bit RGBA in the machine's byte order; false when
    // libpng gave up.
    bool readPixels(png_bytep* rows)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        // The key becomes alpha 0 and every other pixel fully opaque. Gray turns into RGB, giving
        // four 16-bit channels, 8 bytes a pixel, as Format_RGBA64 lays them out.
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // PNG stores 16-bit samples big-endian; swapping gives the machine order Format_RGBA64
        // holds.
        png_set_swap(png);
#endif
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != png_get_image_width(png, info) * 8)
            return false;
        png_read_image(png, rows);
        return true;
    }
};

KeyedPngDecoder::KeyedPngDecoder() = default;
KeyedPngDecoder::~KeyedPngDecoder() = default;

std::unique_ptr<KeyedPngDecoder> KeyedPngDecoder::open(const QString& path)
{
    std::unique_ptr<KeyedPngDecoder> decoder(new KeyedPngDecoder());
    decoder->m_path = nativePath(path);
    Reading reading(decoder->m_path);
    uchar signature[8];
    // png_read_info expects the signature unread, so the stream goes back to 0 after png_sig_cmp.
    // Any file neither keyed nor grayKeyed gives null.
    if (!reading.file || std::fread(signature, 1, 8, reading.file) != 8
        || png_sig_cmp(signature, 0, 8) != 0 || std::fseek(reading.file, 0, SEEK_SET) != 0
        || !reading.readHeader() || !(reading.keyed() || reading.grayKeyed()))
        return nullptr;
    if (reading.grayKeyed()) {
        decoder->m_format = QImage::Format_Indexed8;
        decoder->m_colourTable = reading.grayKeyTable();
    }
    decoder->m_size = QSize(int(png_get_image_width(reading.png, reading.info)),
                            int(png_get_image_height(reading.png, reading.info)));
    return decoder;
}

QSize KeyedPngDecoder::size() const
{
    return m_size;
}

QImage::Format KeyedPngDecoder::format() const
{
    return m_format;
}

QImage KeyedPngDecoder::read() const
{
    // Allocated before the file is opened; a null picture means the allocation failed.
    QImage picture(m_size, format());
    if (picture.isNull())
        throw std::bad_alloc();
    std::vector<png_bytep> rows(size_t(m_size.height()));
    for (int y = 0; y < m_size.height(); ++y)
        rows[size_t(y)] = picture.scanLine(y);
    Reading reading(m_path);
    // The file is read afresh, so its kind is checked again below; a file that no longer matches
    // the remembered format gives a null picture.
    if (!reading.readHeader())
        return QImage();
    if (m_format == QImage::Format_Indexed8) {
        picture.setColorTable(m_colourTable);
        return reading.grayKeyed() && reading.readLevels(rows.data()) ? picture : QImage();
    }
    return reading.keyed() && reading.readPixels(rows.data()) ? picture : QImage();
}

} // namespace pantilo
