#pragma once

#include "engine/image/encode/pngwriter.h"

// Small BMP and PNG files written byte by byte, for the layouts the image library does not
// write itself: run-length and bit-field BMPs, long BMP headers, 16-bit PNGs with a colour
// key, chunks of any kind.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QtEndian>

#include <png.h>
#include <vector>
#include <zlib.h>

namespace formatfixture {

template <typename T> void append(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

struct Bmp {
    int headerBytes = 40;
    qint32 width = 0;
    qint32 height = 0; // negative: stored top-down
    quint16 bits = 24;
    quint32 compression = 0;
    QList<quint32> masks; // red, green, blue (alpha): after a 40-byte header, else inside it
    QList<QRgb> palette;  // blue, green, red, 0 each
    QByteArray pixels;    // as stored
};

inline QByteArray bmpFile(const Bmp& bmp)
{
    const bool masksAfter = bmp.headerBytes == 40 && !bmp.masks.isEmpty();
    const qint64 offset =
        14 + bmp.headerBytes + (masksAfter ? 4 * bmp.masks.size() : 0) + 4 * bmp.palette.size();
    QByteArray bytes("BM");
    append<quint32>(bytes, quint32(offset + bmp.pixels.size()));
    append<quint32>(bytes, 0);
    append<quint32>(bytes, quint32(offset));
    append<quint32>(bytes, quint32(bmp.headerBytes));
    append<qint32>(bytes, bmp.width);
    append<qint32>(bytes, bmp.height);
    append<quint16>(bytes, 1);
    append<quint16>(bytes, bmp.bits);
    append<quint32>(bytes, bmp.compression);
    append<quint32>(bytes, quint32(bmp.pixels.size()));
    append<qint32>(bytes, 2835);
    append<qint32>(bytes, 2835);
    append<quint32>(bytes, quint32(bmp.palette.size()));
    append<quint32>(bytes, 0);
    for (const quint32 mask : bmp.masks)
        append<quint32>(bytes, mask);
    if (bytes.size() < 14 + bmp.headerBytes) // the rest of a long header
        bytes.append(QByteArray(14 + bmp.headerBytes - bytes.size(), '\0'));
    for (const QRgb colour : bmp.palette)
        append<quint32>(bytes, colour & 0xFFFFFF);
    return bytes + bmp.pixels;
}

// Rows of rowBytes bytes each, padded to four bytes and stored bottom-up: row(y, out) fills
// shown row y.
template <typename Fill> QByteArray bottomUpRows(int height, int rowBytes, Fill row)
{
    const int stride = (rowBytes + 3) / 4 * 4;
    QByteArray bytes(stride * height, '\0');
    for (int y = 0; y < height; ++y)
        row(y, reinterpret_cast<uchar*>(bytes.data()) + (height - 1 - y) * stride);
    return bytes;
}

using pantilo::pngChunk;

inline QByteArray deflated(const QByteArray& data)
{
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length,
             reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()));
    out.truncate(qsizetype(length));
    return out;
}

// The file with the chunks right after its header chunk.
inline QByteArray withChunks(QByteArray png, const QByteArray& chunks)
{
    return png.insert(8 + 12 + 13, chunks);
}

// A PNG file put together by hand: its header, the chunks given (a palette, a tRNS, an eXIf)
// and every row the samples given (packed as the depth lays them out), under filter 0.
inline QByteArray plainPng(QSize size, int depth, int colourType, const QByteArray& row,
                           const QByteArray& chunks = {})
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    QByteArray data;
    for (int y = 0; y < size.height(); ++y)
        data += '\0' + row;
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + chunks
           + pngChunk("IDAT", deflated(data)) + pngChunk("IEND", {});
}

// A PNG file from rows of 16-bit samples (big-endian in the file, as the format stores
// them) of that colour type (0 gray, 2 RGB), written by libpng.
inline QByteArray png16(QSize size, int colourType, bool interlaced,
                        const std::vector<std::vector<quint16>>& rows)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::vector<uchar>> stored(rows.size());
    std::vector<png_bytep> pointers;
    for (size_t y = 0; y < rows.size(); ++y) {
        for (const quint16 sample : rows[y]) {
            stored[y].push_back(uchar(sample >> 8));
            stored[y].push_back(uchar(sample & 0xFF));
        }
        pointers.push_back(stored[y].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The chunk types of a PNG file, in order.
inline QList<QByteArray> pngChunkTypes(const QByteArray& png)
{
    QList<QByteArray> types;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        types << png.mid(at + 4, 4);
        at += 12 + qsizetype(length);
    }
    return types;
}

// The chunks of a PNG file of those types, whole, in the file's order.
inline QByteArray pngChunksOf(const QByteArray& png, const QList<QByteArray>& types)
{
    QByteArray chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (types.contains(png.mid(at + 4, 4)))
            chunks += png.mid(at, 12 + qsizetype(length));
        at += 12 + qsizetype(length);
    }
    return chunks;
}

// The picture in 32-bit ARGB, each 16-bit level taken to the nearest 8-bit one
// (v ÷ 257 rounded), as ImageMagick gives its 16-bit levels in 8 bits.
inline QImage nearestEightBits(const QImage& picture)
{
    QImage out(picture.size(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgba64 level = picture.pixelColor(x, y).rgba64();
            const auto near = [](quint16 v) { return qRound(v / 257.0); };
            out.setPixel(x, y,
                         qRgba(near(level.red()), near(level.green()), near(level.blue()),
                               near(level.alpha())));
        }
    return out;
}

} // namespace formatfixture
