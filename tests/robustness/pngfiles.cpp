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

QByteArray header(quint32 width, quint32 height, int bitDepth, int colourType,
                  bool interlaced = false)
{
    QByteArray data;
    appendBigEndian(data, width);
    appendBigEndian(data, height);
    data.append(char(bitDepth)).append(char(colourType)).append(2, '\0');
    return data.append(char(interlaced ? 1 : 0));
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
    void putZeroBits(qint64 count)
    {
        for (; count > 0 && m_used != 0; --count)
            putBit(0);
        bytes.append(QByteArray(count / 8, '\0'));
        for (count %= 8; count > 0; --count)
            putBit(0);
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

// The code lengths of a dynamic block whose literal/length codes are 1 bit for a copy of
// 258 bytes (symbol 285, code 0), 2 bits for the literal zero (10) and for the end of the
// block (11), and whose only distance code, distance 1, is 1 bit (0). The lengths are
// themselves coded: 18 (a run of zeros) as 0, length 1 as 10, length 2 as 11.
void putDenseCodes(DeflateBits& bits)
{
    bits.put(29, 5); // 286 literal/length codes
    bits.put(0, 5);  // one distance code
    bits.put(14, 4); // 18 code length codes, in the order below
    for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1})
        bits.put(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
    const auto zeros = [&](int count) {
        bits.putCode(0, 1);
        bits.put(quint32(count - 11), 7);
    };
    bits.putCode(3, 2); // literal 0: 2 bits
    zeros(138);         // literals 1 to 255: none
    zeros(117);
    bits.putCode(3, 2); // end of block: 2 bits
    zeros(28);          // lengths 257 to 284: none
    bits.putCode(2, 2); // length 258: 1 bit
    bits.putCode(2, 2); // distance 1: 1 bit
}

// A zlib stream of count zero bytes, as dense as deflate gets: after one literal, two bits
// for each copy of 258 bytes, so about 1/1032 of a byte for each byte it makes.
QByteArray zlibZeros(qint64 count)
{
    DeflateBits bits;
    bits.put(1, 1); // last block
    bits.put(2, 2); // dynamic codes
    putDenseCodes(bits);
    bits.putCode(2, 2); // literal 0
    bits.putZeroBits(2 * ((count - 1) / 258));
    for (qint64 rest = (count - 1) % 258; rest > 0; --rest)
        bits.putCode(2, 2);
    bits.putCode(3, 2); // end of block
    QByteArray stream("\x78\x01", 2);
    stream.append(bits.bytes);
    appendBigEndian(stream, quint32(count % 65521) << 16 | 1); // Adler-32 of zeros
    return stream;
}

// The filter bytes and pixel bytes of an 8-bit picture, pass by pass when interlaced.
qint64 filteredBytes(qint64 width, qint64 height, bool interlaced, int pixelBytes)
{
    if (!interlaced)
        return height * (1 + pixelBytes * width);
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& pass : passes) {
        const qint64 columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const qint64 rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (columns > 0)
            total += rows * (1 + pixelBytes * columns);
    }
    return total;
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

QByteArray blackPng(qint64 width, qint64 height, bool interlaced, bool sixteenBit)
{
    return withChunks(header(quint32(width), quint32(height), sixteenBit ? 16 : 8, 2, interlaced),
                      zlibZeros(filteredBytes(width, height, interlaced, sixteenBit ? 6 : 3)));
}

QByteArray pngClaiming(quint32 width, quint32 height, int bitDepth, int colourType)
{
    return withChunks(header(width, height, bitDepth, colourType), zlibZeros(1000));
}

QByteArray pngWithData(quint32 width, quint32 height, qint64 dataBytes)
{
    return withChunks(header(width, height, 8, 2), QByteArray(dataBytes, '\0'));
}

} // namespace hostile
