/*
 * Builds the table of input formats once and answers from it: sniffing a file's format from its
 * first bytes, finding a format's row, and listing extensions, a file-dialog filter and MIME
 * types. Each row pairs a signature test with the hooks the decoding paths call: a data-size
 * check, a row source for streaming, the program's own whole-picture decoder, the display
 * transformation and the embedded profile. Sniffing tries rows in table order and takes the first
 * match.
 */
#include "engine/image/formats/inputformats.h"

#include "engine/image/checks/formatbounds.h"
#include "engine/image/decode/bmpdecoder.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/decode/heifdecoder.h"
#include "engine/image/decode/jpegrowsource.h"
#include "engine/image/decode/keyedpngdecoder.h"
#include "engine/image/decode/pngrowsource.h"
#include "engine/image/decode/rowsdecoder.h"
#include "engine/image/decode/tiffrowsource.h"
#include "engine/image/formats/jpegsegments.h"
#include "engine/platform/regularfile.h"

#include <QColorSpace>

#include <cstring>
#include <unistd.h>

namespace pantilo {

namespace {

// Fewer bytes than the signature never match: a one-byte file holding "B" is not BMP. The length
// is passed explicitly, so signatures with embedded NULs are compared in full.
bool startsWith(const uchar* start, qint64 size, const char* signature, qint64 length)
{
    return size >= length && std::memcmp(start, signature, size_t(length)) == 0;
}

bool isBmp(const uchar* start, qint64 size)
{
    return startsWith(start, size, "BM", 2);
}

bool isGif(const uchar* start, qint64 size)
{
    return startsWith(start, size, "GIF87a", 6) || startsWith(start, size, "GIF89a", 6);
}

bool isPng(const uchar* start, qint64 size)
{
    return startsWith(start, size, "\x89PNG\r\n\x1A\n", 8);
}

// Classic TIFF and BigTIFF, in either byte order.
bool isTiff(const uchar* start, qint64 size)
{
    // The "II" forms are little-endian and the "MM" forms big-endian; "*" marks classic TIFF and
    // "+" marks BigTIFF.
    return startsWith(start, size, "II*\0", 4) || startsWith(start, size, "MM\0*", 4)
           || startsWith(start, size, "II+\0", 4) || startsWith(start, size, "MM\0+", 4);
}

bool isWebp(const uchar* start, qint64 size)
{
    // The size test guards the read of bytes 8 to 11. Bytes 4 to 7, the RIFF length, are not
    // checked.
    return size >= 12 && startsWith(start, size, "RIFF", 4)
           && std::memcmp(start + 8, "WEBP", 4) == 0;
}

// An ISO media file ("ftyp" box first) whose major brand is one of the kind's.
bool hasMajorBrand(const uchar* start, qint64 size, std::initializer_list<const char*> brands)
{
    // Only the box type at bytes 4 to 7 and the major brand at bytes 8 to 11 are read. The box
    // size and compatible brands are ignored.
    if (size < 12 || std::memcmp(start + 4, "ftyp", 4) != 0)
        return false;
    for (const char* brand : brands)
        if (std::memcmp(start + 8, brand, 4) == 0)
            return true;
    return false;
}

// HEIC from phones and cameras, and HEIF of other codings (libheif reads what it can).
bool isHeif(const uchar* start, qint64 size)
{
    return hasMajorBrand(
        start, size,
        {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1"});
}

bool isAvif(const uchar* start, qint64 size)
{
    // The brand lists of HEIF and AVIF share no entry, so their order in the table does not
    // matter.
    return hasMajorBrand(start, size, {"avif", "avis"});
}

std::unique_ptr<OwnDecoder> heifDecoder(const QString& path)
{
    // The HEIF and AVIF rows share this decoder.
    return HeifDecoder::open(path);
}

// Pictures the decoder gives as shown, turned by the file's own transformations.
QImageIOHandler::Transformations shownAsDecoded(const QString&)
{
    return QImageIOHandler::TransformationNone;
}

std::unique_ptr<RowSource> jpegRows(const QString& path)
{
    auto source = std::make_unique<JpegRowSource>(path);
    // A JPEG the row source cannot stream gives null, which sends it down the whole-picture path.
    return source->streamable() ? std::move(source) : nullptr;
}

// CMYK files are decoded whole from their rows too, so that every path gives the
// program's own conversion of their inks.
std::unique_ptr<OwnDecoder> jpegInks(const QString& path)
{
    auto source = std::make_unique<JpegRowSource>(path);
    // Files whose inks the source does not convert give null, leaving them to the image reader.
    if (!source->convertsInks())
        return nullptr;
    return std::make_unique<RowsDecoder>(std::move(source));
}

std::unique_ptr<OwnDecoder> tiffInks(const QString& path)
{
    std::unique_ptr<TiffRowSource> source = TiffRowSource::open(path);
    // open may itself return null; either null leaves the file to the image reader.
    if (!source || !source->convertsInks())
        return nullptr;
    return std::make_unique<RowsDecoder>(std::move(source));
}

QByteArray decodersProfile(const QString&, const QImage& decoded)
{
    return decoded.colorSpace().iccProfile();
}

std::vector<InputFormatEntry> makeTable()
{
    // Builds a row's extension list from Latin-1 names.
    const auto ext = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list.append(QString::fromLatin1(name));
        return list;
    };
    // Format, MIME type, extensions, signature, data bound, row source, own decoder,
    // orientation, colour profile. Only the TIFF and WebP decoders set a colour space from a
    // profile in the file alone; others may make one up from other chunks, which no profile
    // in the file stands for.
    return {
        {InputFormat::Bmp, "image/bmp", ext({"bmp"}), isBmp, bmpDataSuffices, BmpDecoder::openRows,
         [](const QString& path) -> std::unique_ptr<OwnDecoder> { return BmpDecoder::open(path); },
         imageReaderTransformation, nullptr},
        {InputFormat::Jpeg, "image/jpeg", ext({"jpg", "jpeg", "jpe"}), startsLikeJpeg,
         jpegDataSuffices, jpegRows, jpegInks, jpegTransformation,
         [](const QString& path, const QImage&) { return jpegIccProfile(path); }},
        {InputFormat::Gif, "image/gif", ext({"gif"}), isGif, gifDataSuffices, nullptr, nullptr,
         imageReaderTransformation, nullptr},
        {InputFormat::Png, "image/png", ext({"png"}), isPng, pngDataSuffices,
         [](const QString& path) -> std::unique_ptr<RowSource> { return PngRowSource::open(path); },
         [](const QString& path) -> std::unique_ptr<OwnDecoder> {
             return KeyedPngDecoder::open(path);
         },
         pngTransformation, [](const QString& path, const QImage&) { return pngIccProfile(path); }},
        {InputFormat::Tiff, "image/tiff", ext({"tif", "tiff"}), isTiff, tiffDataSuffices,
         [](const QString& path) -> std::unique_ptr<RowSource> {
             return TiffRowSource::open(path);
         },
         tiffInks, imageReaderTransformation, decodersProfile},
        {InputFormat::Webp, "image/webp", ext({"webp"}), isWebp, nullptr, nullptr, nullptr,
         webpTransformation, decodersProfile},
        {InputFormat::Heif, "image/heic", ext({"heic", "heif", "hif"}), isHeif, nullptr, nullptr,
         heifDecoder, shownAsDecoded, decodersProfile},
        {InputFormat::Avif, "image/avif", ext({"avif"}), isAvif, nullptr, nullptr, heifDecoder,
         shownAsDecoded, decodersProfile},
    };
}

} // namespace

const std::vector<InputFormatEntry>& inputFormats()
{
    // Built on the first call only; function-local static initialisation is thread-safe in C++11
    // and later.
    static const std::vector<InputFormatEntry> table = makeTable();
    return table;
}

InputFormat sniffInputFormat(const uchar* start, qint64 size)
{
    for (const InputFormatEntry& entry : inputFormats())
        if (entry.matches(start, size))
            return entry.format;
    return InputFormat::Unknown;
}

InputFormat sniffInputFormat(const QString& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return InputFormat::Unknown;
    // At most SignatureBytes bytes are read from offset 0. A shorter file passes its real count,
    // so a five-byte "GIF89" fails isGif's six-byte test. A read of zero or an error gives
    // Unknown.
    uchar start[SignatureBytes];
    const ssize_t read = ::pread(fd, start, sizeof start, 0);
    ::close(fd);
    return read > 0 ? sniffInputFormat(start, read) : InputFormat::Unknown;
}

const InputFormatEntry* inputFormatEntry(InputFormat format)
{
    // Unknown has no row, so it gives null.
    for (const InputFormatEntry& entry : inputFormats())
        if (entry.format == format)
            return &entry;
    return nullptr;
}

QStringList inputExtensions()
{
    QStringList extensions;
    for (const InputFormatEntry& entry : inputFormats())
        extensions += entry.extensions;
    return extensions;
}

QString inputFileFilter()
{
    QStringList patterns;
    for (const QString& extension : inputExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    return QStringLiteral("Image Files (%1)").arg(patterns.join(u' '));
}

QStringList inputMimeTypes()
{
    QStringList types;
    // There is one MIME type per row, so eight in all; the heic, heif and hif files share
    // "image/heic".
    for (const InputFormatEntry& entry : inputFormats())
        types.append(QString::fromLatin1(entry.mimeType));
    return types;
}

} // namespace pantilo
