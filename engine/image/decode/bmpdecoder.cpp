#include "engine/image/decode/bmpdecoder.h"

#include "engine/image/checks/boundarithmetic.h"
#include "engine/image/decode/bmprunlength.h"
#include "engine/platform/mappedfile.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace pantilo {

namespace {

constexpr qint64 FileHeaderBytes = 14;
constexpr qint64 InfoHeaderBytes = 40;
constexpr qint64 V4AlphaMaskAt = FileHeaderBytes + InfoHeaderBytes + 12;

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// One channel of a pixel read through its bit mask, scaled to 8 bits by repeating its bits
// (5 bits abcde give abcdeabc), as ImageMagick does for 5 and 6 bits: 0 stays 0 and the
// largest level becomes 255. The same as rounding v × 255 ÷ 15 for 4 bits, 1 and 2 bits;
// within one of it otherwise. A mask wider than 8 bits is scaled by rounding.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;        // the width from the mask's lowest set bit to its highest
    quint32 maximum = 0; // the mask shifted down: its largest value

    static Channel of(quint32 mask)
    {
        Channel channel;
        channel.mask = mask;
        if (mask == 0)
            return channel;
        while (((mask >> channel.shift) & 1) == 0)
            ++channel.shift;
        channel.maximum = mask >> channel.shift;
        while (channel.bits < 32 && (channel.maximum >> channel.bits) != 0)
            ++channel.bits;
        return channel;
    }
    bool eightBits() const { return maximum == 0xFF; }
    uint scaled(quint32 pixel) const
    {
        if (maximum == 0)
            return 0;
        const quint32 value = (pixel & mask) >> shift;
        if (bits > 8)
            return uint((quint64(value) * 255 + maximum / 2) / maximum);
        uint out = 0;
        for (int at = 8 - bits; at > -bits; at -= bits)
            out |= at >= 0 ? value << at : value >> -at;
        return out & 0xFF;
    }
};

struct Header {
    qint64 headerBytes = 0;
    qint64 dataOffset = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whichever way they are stored
    bool topDown = false;
    int bits = 0;
    quint32 compression = Rgb;
    quint32 colours = 0;
    std::array<Channel, 4> channels; // red, green, blue, alpha (no mask: opaque)
    qint64 paletteOffset = 0;

    bool runLength() const { return compression == Rle8 || compression == Rle4; }
    bool hasAlpha() const { return channels[3].mask != 0; }
};

quint32 little32(const uchar* data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data + offset);
}

// Whether the bits and the compression go together.
bool knownLayout(const Header& header)
{
    switch (header.compression) {
    case Rgb:
        return header.bits == 1 || header.bits == 4 || header.bits == 8 || header.bits == 16
               || header.bits == 24 || header.bits == 32;
    case Rle8:
        return header.bits == 8;
    case Rle4:
        return header.bits == 4;
    case BitFields:
    case AlphaBitFields:
        return header.bits == 16 || header.bits == 32;
    default:
        return false;
    }
}

// The bit masks: after a 40-byte header, or inside a longer one; the format's defaults
// for uncompressed pixels.
bool readMasks(const uchar* data, qint64 size, Header& header)
{
    std::array<quint32, 4> masks{};
    const bool fields = header.compression == BitFields || header.compression == AlphaBitFields;
    const qint64 masksAt = FileHeaderBytes + InfoHeaderBytes;
    if (fields) {
        const int count = header.headerBytes >= 56 || header.compression == AlphaBitFields ? 4 : 3;
        if (masksAt + 4 * count > size)
            return false;
        for (int i = 0; i < count; ++i)
            masks[size_t(i)] = little32(data, masksAt + 4 * i);
        if (header.headerBytes == InfoHeaderBytes)
            header.paletteOffset += 4 * count;
    } else if (header.bits == 16) {
        masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else {
        masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
        // A version 4 or 5 header names an alpha channel even for uncompressed pixels.
        if (header.bits == 32 && header.headerBytes >= 108)
            masks[3] = little32(data, V4AlphaMaskAt);
    }
    for (size_t i = 0; i < masks.size(); ++i)
        header.channels[i] = Channel::of(masks[i]);
    return true;
}

bool readHeader(const uchar* data, qint64 size, Header& header)
{
    if (size < FileHeaderBytes + InfoHeaderBytes || data[0] != 'B' || data[1] != 'M')
        return false;
    header.headerBytes = little32(data, 14);
    const qint64 known[] = {40, 52, 56, 108, 124};
    if (std::find(std::begin(known), std::end(known), header.headerBytes) == std::end(known)
        || FileHeaderBytes + header.headerBytes > size)
        return false;
    header.dataOffset = little32(data, 10);
    header.width = qint32(little32(data, 18));
    const qint64 height = qint32(little32(data, 22));
    header.topDown = height < 0;
    header.height = qAbs(height);
    header.bits = qFromLittleEndian<quint16>(data + 28);
    header.compression = little32(data, 30);
    header.colours = little32(data, 46);
    header.paletteOffset = FileHeaderBytes + header.headerBytes;
    return header.width > 0 && header.height > 0 && knownLayout(header)
           && readMasks(data, size, header);
}

qint64 stride(const Header& header)
{
    return (header.width * header.bits + 31) / 32 * 4;
}

// Bytes from the start of the file to the end of the rows, with the last row's padding or
// without it (some writers leave it out); saturates.
qint64 uncompressedEnd(const Header& header, bool lastPadding)
{
    using namespace boundarithmetic;
    const qint64 lastRow = lastPadding ? stride(header) : ceilDiv(header.width * header.bits, 8);
    return sum(sum(header.dataOffset, product(stride(header), header.height - 1)), lastRow);
}

// The entries the file's palette holds, at most as many as its pixels can name.
qint64 paletteEntries(qint64 size, const Header& header)
{
    const qint64 entries = qint64(1) << header.bits;
    const qint64 count = header.colours > 0 && header.colours < entries ? header.colours : entries;
    return qMin(count, (size - header.paletteOffset) / 4);
}

// Pixel x of a row of 1, 4 or 8 bits of an index, the leftmost pixel in the high bits.
int indexAt(const uchar* row, qint64 x, int bits)
{
    const qint64 bit = x * bits;
    const int shift = 8 - bits - int(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

// Whether a pixel of an uncompressed file of indices names an entry past its palette, which
// the image reader makes black.
bool namesEntryPastPalette(const uchar* data, qint64 size, const Header& header)
{
    const qint64 entries = paletteEntries(size, header);
    if (header.bits > 8 || header.runLength() || entries <= 0 || entries == (1 << header.bits)
        || uncompressedEnd(header, false) > size)
        return false;
    for (qint64 y = 0; y < header.height; ++y) {
        const uchar* row = data + header.dataOffset + y * stride(header);
        for (qint64 x = 0; x < header.width; ++x)
            if (indexAt(row, x, header.bits) >= entries)
                return true;
    }
    return false;
}

// The cases the image reader gets wrong or refuses: an uncompressed file whose last row
// lacks its padding, where the image reader fills the top row with whatever memory held; an
// uncompressed 32-bit file whose long header names an alpha channel, which writers leave 0;
// an index past the palette.
bool decodedHere(const uchar* data, qint64 size, const Header& header)
{
    if (header.runLength() || header.bits == 16 || header.headerBytes == 52
        || header.headerBytes == 56)
        return true;
    if (uncompressedEnd(header, false) <= size && uncompressedEnd(header, true) > size)
        return true;
    if (header.compression == Rgb && header.hasAlpha()) // the image reader's alpha may be all 0
        return true;
    if (namesEntryPastPalette(data, size, header))
        return true;
    if (header.compression != BitFields && header.compression != AlphaBitFields)
        return false;
    for (const Channel& channel : header.channels)
        if (channel.mask != 0 && !channel.eightBits())
            return true;
    return false;
}

// The palette, padded with opaque black to every index the pixels can name; empty when
// the file holds none.
std::vector<QRgb> readPalette(const uchar* data, qint64 size, const Header& header)
{
    const qint64 count = paletteEntries(size, header);
    if (count <= 0)
        return {};
    std::vector<QRgb> palette(size_t(qint64(1) << header.bits));
    for (qint64 i = 0; i < count; ++i) {
        const uchar* entry = data + header.paletteOffset + 4 * i; // blue, green, red, unused
        palette[size_t(i)] = qRgb(entry[2], entry[1], entry[0]);
    }
    // An index past the palette takes its last entry, as the palette's nearest colour.
    std::fill(palette.begin() + count, palette.end(), palette[size_t(count - 1)]);
    return palette;
}

QRgb maskedPixel(const Header& header, quint32 pixel)
{
    const auto& c = header.channels;
    const uint alpha = header.hasAlpha() ? c[3].scaled(pixel) : 255;
    return qRgba(int(c[0].scaled(pixel)), int(c[1].scaled(pixel)), int(c[2].scaled(pixel)),
                 int(alpha));
}

void readRow(const Header& header, const std::vector<QRgb>& palette, const uchar* in, QRgb* out)
{
    for (qint64 x = 0; x < header.width; ++x) {
        switch (header.bits) {
        case 16:
            out[x] = maskedPixel(header, qFromLittleEndian<quint16>(in + 2 * x));
            break;
        case 24:
            out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            break;
        case 32:
            out[x] = maskedPixel(header, little32(in, 4 * x));
            break;
        default:
            out[x] = palette[size_t(indexAt(in, x, header.bits))];
        }
    }
}

// Rows padded to four bytes from the data offset on; the last row's padding may be missing.
bool readUncompressed(const uchar* data, qint64 size, const Header& header,
                      const std::vector<QRgb>& palette, QImage& picture)
{
    if (uncompressedEnd(header, false) > size)
        return false;
    for (qint64 y = 0; y < header.height; ++y) {
        const qint64 stored = header.topDown ? y : header.height - 1 - y;
        readRow(header, palette, data + header.dataOffset + stored * stride(header),
                reinterpret_cast<QRgb*>(picture.scanLine(int(y))));
    }
    return true;
}

// Uncompressed pixels have no alpha by the format's first definition, and writers that name
// an alpha channel in a long header often leave it 0: a picture all transparent is taken as
// opaque, as other decoders take it.
void makeOpaqueWhenAllTransparent(QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return;
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] |= 0xFF000000;
    }
    picture.reinterpretAsFormat(QImage::Format_RGB32); // the same bytes, said to be opaque
}

// Whether a 32-bit uncompressed file that names an alpha channel leaves it 0 everywhere (the
// picture is then taken as opaque, see makeOpaqueWhenAllTransparent).
bool alphaAllZero(const uchar* data, const Header& header)
{
    const quint32 mask = header.channels[3].mask;
    for (qint64 y = 0; y < header.height; ++y) {
        const uchar* row = data + header.dataOffset + y * stride(header);
        for (qint64 x = 0; x < header.width; ++x)
            if ((little32(row, 4 * x) & mask) != 0)
                return false;
    }
    return true;
}

// The rows of an uncompressed file from the top down, each read from the mapped file when
// it is asked for, so that memory holds a band, not the picture.
class UncompressedRowSource : public RowSource {
public:
    UncompressedRowSource(std::unique_ptr<MappedFile> file, const Header& header,
                          std::vector<QRgb> palette)
        : m_file(std::move(file)), m_header(header), m_palette(std::move(palette)),
          m_opaque(header.compression == Rgb && header.hasAlpha()
                   && alphaAllZero(m_file->data(), header))
    {
    }

    QSize size() const override { return QSize(int(m_header.width), int(m_header.height)); }
    QImage::Format format() const override
    {
        return m_header.hasAlpha() && !m_opaque ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
    QByteArray iccProfile() const override { return {}; }
    bool rewind() override
    {
        m_next = 0;
        return true;
    }
    bool readRows(uchar* const* rows, int count) override
    {
        if (m_next + count > m_header.height)
            return false;
        for (int i = 0; i < count; ++i, ++m_next) {
            const qint64 stored = m_header.topDown ? m_next : m_header.height - 1 - m_next;
            auto* out = reinterpret_cast<QRgb*>(rows[i]);
            readRow(m_header, m_palette,
                    m_file->data() + m_header.dataOffset + stored * stride(m_header), out);
            if (m_opaque)
                std::for_each(out, out + m_header.width, [](QRgb& pixel) { pixel |= 0xFF000000; });
        }
        return !m_file->truncated();
    }

private:
    std::unique_ptr<MappedFile> m_file;
    Header m_header;
    std::vector<QRgb> m_palette;
    bool m_opaque;
    qint64 m_next = 0;
};

} // namespace

struct BmpDecoder::State {
    explicit State(const QString& path) : file(path) {}
    const MappedFile file; // guarded: the file may be cut while it is read
    Header header;
};

BmpDecoder::BmpDecoder(const QString& path) : m_state(std::make_unique<State>(path)) {}
BmpDecoder::~BmpDecoder() = default;

std::unique_ptr<BmpDecoder> BmpDecoder::open(const QString& path)
{
    std::unique_ptr<BmpDecoder> decoder(new BmpDecoder(path));
    State& state = *decoder->m_state;
    const uchar* data = state.file.data();
    if (!data || !readHeader(data, state.file.size(), state.header)
        || !decodedHere(data, state.file.size(), state.header) || state.file.truncated())
        return nullptr;
    return decoder;
}

// Every layout the header reader knows, read from the mapped file; the rest (a short or
// malformed file, a header of another kind) is left to the whole-picture decoders.
std::unique_ptr<RowSource> BmpDecoder::openRows(const QString& path)
{
    auto file = std::make_unique<MappedFile>(path);
    Header header;
    const uchar* data = file->data();
    if (!data || !readHeader(data, file->size(), header) || file->truncated()
        || header.width > INT_MAX || header.height > INT_MAX
        || (header.runLength() && header.topDown))
        return nullptr;
    std::vector<QRgb> palette;
    if (header.bits <= 8) {
        palette = readPalette(data, file->size(), header);
        if (palette.empty())
            return nullptr;
    }
    if (header.runLength())
        return std::make_unique<RunLengthRowSource>(std::move(file), header.dataOffset,
                                                    QSize(int(header.width), int(header.height)),
                                                    header.compression == Rle4, std::move(palette));
    if (uncompressedEnd(header, false) > file->size())
        return nullptr;
    return std::make_unique<UncompressedRowSource>(std::move(file), header, std::move(palette));
}

QSize BmpDecoder::size() const
{
    const Header& header = m_state->header;
    return QSize(int(qMin<qint64>(header.width, INT_MAX)),
                 int(qMin<qint64>(header.height, INT_MAX)));
}

QImage::Format BmpDecoder::format() const
{
    return m_state->header.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

QImage BmpDecoder::read() const
{
    QImage picture = decode();
    return m_state->file.truncated() ? QImage() : picture;
}

QImage BmpDecoder::decode() const
{
    const State& state = *m_state;
    const Header& header = state.header;
    const uchar* data = state.file.data();
    const qint64 fileSize = state.file.size();
    if (header.runLength() && header.topDown) // the format has no such thing
        return QImage();
    std::vector<QRgb> palette;
    if (header.bits <= 8) {
        palette = readPalette(data, fileSize, header);
        if (palette.empty())
            return QImage();
    }
    QImage picture(size(), format());
    if (picture.isNull())
        throw std::bad_alloc();
    if (header.runLength()) {
        const RunLengthRows runs(data, fileSize, header.dataOffset, header.width, header.height,
                                 header.compression == Rle4);
        for (qint64 y = 0; y < header.height; ++y)
            runs.readRow(header.height - 1 - y, palette,
                         reinterpret_cast<QRgb*>(picture.scanLine(int(y))));
        return picture;
    }
    if (!readUncompressed(data, fileSize, header, palette, picture))
        return QImage();
    if (header.compression == Rgb && header.hasAlpha())
        makeOpaqueWhenAllTransparent(picture);
    return picture;
}

} // namespace pantilo
