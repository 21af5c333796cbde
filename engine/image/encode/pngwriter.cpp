#include "engine/image/encode/pngwriter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/platform/atomicfile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

namespace pantilo {

namespace {

// The signature and the header chunk, which every other chunk follows.
constexpr qsizetype HeaderEnd = 8 + 12 + 13;
constexpr qsizetype ColourTypeAt = 8 + 8 + 9;

// The picture's pixels, colour table and resolution only: the image writer would write
// its text as tEXt chunks and make up an iCCP from its colour space.
QImage pixelsOnly(const QImage& picture)
{
    QImage bare(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                picture.format());
    bare.setColorTable(picture.colorTable());
    bare.setDotsPerMeterX(picture.dotsPerMeterX());
    bare.setDotsPerMeterY(picture.dotsPerMeterY());
    return bare;
}

// An iCCP chunk holding the profile, deflated as the format asks.
QByteArray iccpChunk(const QByteArray& profile)
{
    uLongf length = compressBound(uLong(profile.size()));
    QByteArray deflated(qsizetype(length), '\0');
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &length,
                  reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()),
                  Z_BEST_COMPRESSION)
        != Z_OK)
        return {};
    deflated.truncate(qsizetype(length));
    return pngChunk("iCCP", QByteArray("ICC Profile", 12) + '\0' + deflated);
}

// The encoded file with the colour chunks right after its header, where the format wants
// them (before any palette or data).
QByteArray withColour(QByteArray png, const PngColour& colour)
{
    if (png.size() < HeaderEnd || png.mid(12, 4) != "IHDR")
        return png;
    const uchar colourType = uchar(png[ColourTypeAt]);
    const bool gray = colourType == 0 || colourType == 4;
    QByteArray chunks;
    if (!colour.iccProfile.isEmpty() && profileFitsPixels(colour.iccProfile, gray))
        chunks = iccpChunk(colour.iccProfile);
    chunks += colour.chunks;
    return png.insert(HeaderEnd, chunks);
}

// The image writer's compression for zlib's level 1.
constexpr int FastestDeflate = 12;

} // namespace

void writePng(const QImage& picture, const QString& path, const PngColour& colour)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    // Speed over the last few per cent of size: pieces are written in bulk. The writer takes
    // 0 to 100 and deflates at level value × 9 ÷ 100: 12 is level 1, the fastest that
    // compresses (below 11 the rows are stored as they are, a piece as large as its pixels).
    writer.setCompression(FastestDeflate);
    if (!writer.write(pixelsOnly(picture)))
        throw RuntimeError(InvalidPicture);
    buffer.close();
    writeFileAtomically(withColour(std::move(bytes), colour), path);
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(data.size()), bytes.data());
    bytes.append(type, 4).append(data);
    const uLong crc =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData() + 4),
              uInt(bytes.size() - 4));
    QByteArray tail(4, '\0');
    qToBigEndian(quint32(crc), tail.data());
    return bytes + tail;
}

} // namespace pantilo
