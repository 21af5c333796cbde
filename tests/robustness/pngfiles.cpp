// PNG files of any claimed size, written without the image library.
#include "tests/robustness/hostilefiles.h"

#include <QtEndian>

#include <array>

namespace hostile {

namespace {

quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

QByteArray header(quint32 width, quint32 height, int bitDepth, int colourType)
{
    QByteArray data;
    appendBigEndian(data, width);
    appendBigEndian(data, height);
    data.append(char(bitDepth)).append(char(colourType)).append(3, '\0');
    return data;
}

// Huffman codes go into a deflate stream from their most significant bit, everything
// else from the least significant one.
class DeflateBits {
public:
    void put(quint32 value, int width)
    {
        for (int i = 0; i < width; ++i)
            putBit(value >> i & 1);
    }
    void putCode(quint32 code, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            putBit(code >> i & 1);
    }
    QByteArray bytes;

private:
    void putBit(quint32 bit)
    {
        if (m_used == 0)
            bytes.append('\0');
        if (bit)
            bytes[bytes.size() - 1] = char(bytes.back() | (1 << m_used));
        m_used = (m_used + 1) % 8;
    }
    int m_used = 0;
};

// A zlib stream of count zero bytes: one literal, then copies of 258 bytes at distance 1,
// in a single block of the fixed codes.
QByteArray zlibZeros(qint64 count)
{
    DeflateBits bits;
    bits.put(1, 1); // last block
    bits.put(1, 2); // fixed codes
    const auto literalZero = [&] { bits.putCode(0x30, 8); };
    literalZero();
    for (qint64 copies = (count - 1) / 258; copies > 0; --copies) {
        bits.putCode(0xc5, 8); // length 258
        bits.putCode(0, 5);    // distance 1
    }
    for (qint64 rest = (count - 1) % 258; rest > 0; --rest)
        literalZero();
    bits.putCode(0, 7); // end of block
    QByteArray stream("\x78\x01", 2);
    stream.append(bits.bytes);
    appendBigEndian(stream, quint32(count % 65521) << 16 | 1); // Adler-32 of zeros
    return stream;
}

QByteArray withChunks(const QByteArray& ihdr, const QByteArray& zlib)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", ihdr);
    constexpr qsizetype chunkSize = 1 << 20;
    for (qsizetype at = 0; at < zlib.size(); at += chunkSize)
        appendChunk(png, "IDAT", zlib.mid(at, chunkSize));
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

QByteArray blackPng(qint64 width, qint64 height)
{
    // Each row is a filter byte (0, none) and three zero bytes a pixel.
    return withChunks(header(quint32(width), quint32(height), 8, 2),
                      zlibZeros(height * (1 + 3 * width)));
}

QByteArray pngClaiming(quint32 width, quint32 height, int bitDepth, int colourType)
{
    return withChunks(header(width, height, bitDepth, colourType), zlibZeros(1000));
}

} // namespace hostile
