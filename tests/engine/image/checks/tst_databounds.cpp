/*
 * Tests checkDataSuffices, which is expected to refuse a picture file with InvalidPicture when its
 * coded data are too few bytes to decode to the size its header claims, and to pass everything
 * else. The anonymous-namespace helpers build the files: real pictures encoded through
 * QImageWriter or the fixtures, and JPEG, PNG, GIF and BMP byte streams forged by hand, with sizes
 * and data lengths set so that rows sit exactly at a bound and one byte under it. Each row's bytes
 * go to one file in a shared temporary folder, and the thrown error number is compared with the
 * row's expectation.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "tests/engine/image/checks/tifffiles.h"
#include "tests/support/jpegfixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace pantilo;

namespace {

// Two bytes with the high byte first, as JPEG and PNG store their numbers; the value is cut to 16
// bits.
QByteArray bigEndian16(int value)
{
    char raw[2];
    qToBigEndian(quint16(value), raw);
    return QByteArray(raw, 2);
}

QByteArray bigEndian32(quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    return QByteArray(raw, 4);
}

// Low byte first, as GIF stores its sizes.
QByteArray littleEndian16(int value)
{
    char raw[2];
    qToLittleEndian(quint16(value), raw);
    return QByteArray(raw, 2);
}

// Encodes into a byte array in memory rather than a file; progressive is passed to
// setProgressiveScanWrite, which the rows use to get progressive JPEGs.
QByteArray written(const QImage& picture, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// One solid colour, the most compressible content, for the rows that check real pictures near
// their bounds.
QImage flat(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(120, 130, 140));
    return picture;
}

// The JPEG with its frame header rewritten to claim the size.
QByteArray claimingJpeg(QByteArray jpeg, int width, int height)
{
    // Walks the marker segments from just after the two-byte start marker: each is a two-byte
    // marker and a big-endian length that counts itself but not the marker, so the next starts 2 +
    // length further on. The first frame marker from 0xC0 to 0xC2 gets its height at offset 5 and
    // its width at offset 7, after the marker, the length and one precision byte. The bound at + 9
    // keeps the four bytes written inside the array; with no such marker the bytes come back
    // unchanged.
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const int marker = quint8(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg.replace(at + 5, 2, bigEndian16(height));
            jpeg.replace(at + 7, 2, bigEndian16(width));
            break;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return jpeg;
}

// One scan of a forged JPEG: the components it codes (their indexes in the frame), its
// spectral start and the number of entropy-coded bytes that follow its header.
struct Scan {
    // Zero-based indexes into the frame's components; forgedJpeg writes each as component id index
    // + 1.
    QList<int> components;
    // 0 makes a DC scan; any other value makes an AC scan whose band ends at 63.
    int spectralStart;
    // How many 0x55 bytes follow the scan header, standing for its coded data.
    qsizetype dataBytes;
};

// A JPEG of markers only (no tables): the frame (marker, size, each component's sampling
// factors as 0xHV) and the scans, whose data bytes are all 0x55.
QByteArray forgedJpeg(int frameMarker, int width, int height, const QList<int>& sampling,
                      const QList<Scan>& scans)
{
    QByteArray jpeg("\xFF\xD8", 2);
    // Frame body: precision 8, height, width and the component count, then for each component its
    // id, its sampling byte and quantisation table 0.
    QByteArray frame =
        QByteArray(1, 8) + bigEndian16(height) + bigEndian16(width) + char(sampling.size());
    for (int i = 0; i < sampling.size(); ++i)
        frame.append(char(i + 1)).append(char(sampling[i])).append('\0');
    // The segment length counts its own two bytes as well as the body.
    jpeg.append('\xFF')
        .append(char(frameMarker))
        .append(bigEndian16(frame.size() + 2))
        .append(frame);
    for (const Scan& scan : scans) {
        // Scan body: the component count, each component id with a selector byte of 0, then the
        // spectral start, the spectral end (0 for DC, 63 for AC) and an approximation byte of 0.
        QByteArray header(1, char(scan.components.size()));
        for (int index : scan.components)
            header.append(char(index + 1)).append('\0');
        header.append(char(scan.spectralStart))
            .append(char(scan.spectralStart == 0 ? 0 : 63))
            .append('\0');
        jpeg.append("\xFF\xDA", 2).append(bigEndian16(header.size() + 2)).append(header);
        // 0x55 is not 0xFF, so none of these data bytes can be taken for the start of a marker.
        jpeg.append(QByteArray(scan.dataBytes, '\x55'));
    }
    return jpeg.append("\xFF\xD9", 2);
}

// A one-component sequential JPEG one block high, with that many bytes of data.
QByteArray sequentialJpeg(int blocksAcross, qsizetype dataBytes)
{
    // 8 × blocksAcross pixels by 8 rows at sampling 0x11 are exactly blocksAcross blocks in one DC
    // scan: the rows take 800 blocks in 100 bytes, one bit a block, as the bound, so 99 bytes or
    // 801 blocks fall short of it.
    return forgedJpeg(0xC0, 8 * blocksAcross, 8, {0x11}, {{{0}, 0, dataBytes}});
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    // Length, type and data, followed by a CRC left as four zero bytes.
    return bigEndian32(quint32(data.size())) + type + data + QByteArray(4, '\0');
}

// A PNG header and image data of that many bytes (its content is not looked at).
QByteArray forgedPng(quint32 width, quint32 height, int depth, int colourType, bool interlaced,
                     qsizetype dataBytes)
{
    // IHDR body: width, height, bit depth, colour type, compression and filter method 0, and
    // interlace 1 or 0.
    const QByteArray header = bigEndian32(width) + bigEndian32(height) + char(depth)
                              + char(colourType) + '\0' + '\0' + char(interlaced ? 1 : 0);
    // The data split in two chunks: every IDAT counts.
    const qsizetype first = dataBytes / 2;
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", QByteArray(first, '\x55'))
           + pngChunk("IDAT", QByteArray(dataBytes - first, '\x55')) + pngChunk("IEND", {});
}

// The filtered bytes of an interlaced picture, counted pixel by pixel: each pass's rows
// are the rows holding at least one of its pixels.
qint64 interlacedRawBytes(int width, int height, int bitsPerPixel)
{
    // First column and row of each of the seven PNG interlace passes, and below them each pass's
    // steps across and down.
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    qint64 total = 0;
    // Worked for 13 × 7 at one bit a pixel: pass 0 has only row 0, with pixels at x 0 and 8, so 1
    // + 1 = 2 bytes; all seven passes come to 31 bytes.
    for (int pass = 0; pass < 7; ++pass) {
        for (int y = start[pass][1]; y < height; y += step[pass][1]) {
            int pixels = 0;
            for (int x = start[pass][0]; x < width; x += step[pass][0])
                ++pixels;
            // A pass row with no pixels, as when the picture is narrower than the pass's first
            // column, has no filter byte either.
            if (pixels > 0)
                total += 1 + (qint64(pixels) * bitsPerPixel + 7) / 8;
        }
    }
    return total;
}

// A GIF whose first image is width × height with that many bytes of LZW data after the
// minimum code size, behind an extension and a global colour table of four colours.
QByteArray forgedGif(int width, int height, int minimumCodeSize, int dataBytes)
{
    // The screen size, three bytes from the literal, then 12 bytes of 0x40 as a colour table of
    // four three-byte colours.
    QByteArray gif = QByteArray("GIF89a") + littleEndian16(width) + littleEndian16(height)
                     + QByteArray("\x91\0\0", 3) + QByteArray(12, '\x40');
    gif.append(QByteArray("\x21\xF9\x04\x04\x0A\0\0\0", 8));
    // Image descriptor: separator, left and top of 0, width, height, a flags byte of 0 and then
    // the LZW minimum code size.
    gif.append('\x2C').append(QByteArray(4, '\0')).append(littleEndian16(width));
    gif.append(littleEndian16(height)).append('\0').append(char(minimumCodeSize));
    // Data as sub-blocks of at most 255 bytes, each behind its length byte: 300 bytes become 255
    // and 45.
    for (int left = dataBytes; left > 0; left -= 255) {
        const int block = qMin(left, 255);
        gif.append(char(block)).append(QByteArray(block, '\x55'));
    }
    // A zero-length block ends the image data; the last byte ends the file.
    return gif.append('\0').append('\x3B');
}

// A run-length BMP that claims the size and holds nothing but its end-of-bitmap code.
QByteArray emptyRleBmp(int width, int height)
{
    // A real 4 × 4 eight-bit BMP supplies the headers and palette; width, height, bits per pixel
    // and compression are then rewritten in place, and everything from the pixel-data offset on is
    // replaced by the two-byte end code.
    QByteArray bmp = written(QImage(4, 4, QImage::Format_Indexed8), "BMP");
    qToLittleEndian(qint32(width), bmp.data() + 18);
    qToLittleEndian(qint32(height), bmp.data() + 22);
    qToLittleEndian(quint16(8), bmp.data() + 28);
    qToLittleEndian(quint32(1), bmp.data() + 30); // RLE8
    const qint32 offset = qFromLittleEndian<qint32>(bmp.constData() + 10);
    return bmp.left(offset) + QByteArray("\0\1", 2);
}

// A 32-bit BMP of 118 bytes whose header claims 2^30 × 2^31 pixels: the bytes its rows need,
// 2^63 and more, overflow a 64-bit count.
QByteArray overflowingBmp()
{
    // 2^30 pixels of four bytes are rows of 2^32 bytes, and 2^31 such rows are 2^63 bytes, one
    // past the largest qint64; the negative height gives the 2^31 rows.
    QByteArray bmp = written(flat(4, 4), "BMP");
    qToLittleEndian(qint32(0x40000000), bmp.data() + 18);
    qToLittleEndian(qint32(INT32_MIN), bmp.data() + 22); // stored top-down
    qToLittleEndian(quint16(32), bmp.data() + 28);
    return bmp.left(118);
}

// Converted copy, so one picture yields palette, 16-bit, 1-bit and 32-bit encodings.
QImage withFormat(QImage picture, QImage::Format format)
{
    return picture.convertToFormat(format);
}

} // namespace

using namespace tifffiles;

class DataBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void file_isRefusedOnlyWhenItsDataCannotHoldItsSize_data();
    void file_isRefusedOnlyWhenItsDataCannotHoldItsSize();
    void notAPictureFile_passes_data();
    void notAPictureFile_passes();

private:
    // One folder for the whole test object: each row overwrites the same file in it, and
    // notAPictureFile_passes also uses its path as a folder.
    QTemporaryDir m_folder;
};

void DataBoundsTest::file_isRefusedOnlyWhenItsDataCannotHoldItsSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    using jpegfixture::Layout;
    const QImage detailed = jpegfixture::detailedImage(61, 45);

    // Real pictures pass, the most compressible ones included: a flat progressive JPEG
    // codes its DC scans at one bit a block and its AC scans in the longest end-of-band
    // runs, right at the bound.
    QTest::newRow("jpeg 4:2:0") << jpegfixture::encode(detailed, Layout::Colour420) << false;
    QTest::newRow("jpeg 4:4:4") << jpegfixture::encode(detailed, Layout::Colour444) << false;
    QTest::newRow("jpeg gray") << jpegfixture::encode(detailed, Layout::Gray) << false;
    QTest::newRow("jpeg cmyk") << jpegfixture::encode(detailed, Layout::Cmyk) << false;
    QTest::newRow("jpeg restarts") << jpegfixture::encode(detailed, Layout::Restarts) << false;
    QTest::newRow("jpeg progressive")
        << jpegfixture::encode(detailed, Layout::Progressive) << false;
    QTest::newRow("jpeg progressive gray")
        << jpegfixture::encode(detailed, Layout::ProgressiveGray) << false;
    QTest::newRow("flat jpeg 4:2:0, 2001 x 999")
        << jpegfixture::encode(flat(2001, 999), Layout::Colour420, 10) << false;
    QTest::newRow("flat progressive jpeg, 2001 x 999")
        << written(flat(2001, 999), "JPEG", true) << false;
    QTest::newRow("flat progressive gray jpeg, 3000 x 2001")
        << jpegfixture::encode(flat(3000, 2001), Layout::ProgressiveGray, 10) << false;

    // The corpus bomb: 1.4 KB of progressive JPEG declaring 64250 × 64250 pixels.
    const QByteArray progressive = written(jpegfixture::detailedImage(72, 40), "JPEG", true);
    // Holds the bomb row to a file of about 1.4 KB, printing the actual size when it is not.
    QVERIFY2(progressive.size() > 1300 && progressive.size() < 1500,
             qPrintable(QString::number(progressive.size())));
    QTest::newRow("progressive bomb 64250 x 64250")
        << claimingJpeg(progressive, 64250, 64250) << true;
    QTest::newRow("baseline jpeg claiming 64000 x 64000")
        << claimingJpeg(written(detailed, "JPEG"), 64000, 64000) << true;
    const QByteArray whole = written(detailed, "JPEG");
    // A real JPEG is expected to be refused once it is cut, even when only its two-byte end marker
    // is missing.
    QTest::newRow("jpeg cut in its data") << whole.left(whole.size() / 2) << true;
    QTest::newRow("jpeg without its end marker") << whole.chopped(2) << true;

    // Forged layouts, at each bound and one byte under it.
    QTest::newRow("sequential, 800 blocks in 100 bytes") << sequentialJpeg(800, 100) << false;
    QTest::newRow("sequential, 800 blocks in 99 bytes") << sequentialJpeg(800, 99) << true;
    QTest::newRow("sequential, 801 blocks in 100 bytes") << sequentialJpeg(801, 100) << true;
    // 4:2:0 interleaved: 40 × 2 MCUs of six blocks (the bottom MCUs padded), 480 bits.
    QTest::newRow("4:2:0 interleaved at its bound")
        << forgedJpeg(0xC0, 640, 17, {0x22, 0x11, 0x11}, {{{0, 1, 2}, 0, 60}}) << false;
    QTest::newRow("4:2:0 interleaved one byte under")
        << forgedJpeg(0xC0, 640, 17, {0x22, 0x11, 0x11}, {{{0, 1, 2}, 0, 59}}) << true;
    // A chroma component alone: 1000 × 17 pixels are 500 × 9 samples, 63 × 2 blocks.
    QTest::newRow("4:2:0 chroma scan at its bound") << forgedJpeg(
        0xC0, 1000, 17, {0x22, 0x11, 0x11}, {{{0, 1, 2}, 0, 2000}, {{1}, 0, 16}, {{2}, 0, 16}})
                                                    << false;
    // 126 chroma blocks at one bit each need 126 bits, so 16 bytes; 15 bytes are 120 bits.
    QTest::newRow("4:2:0 chroma scan one byte under") << forgedJpeg(
        0xC0, 1000, 17, {0x22, 0x11, 0x11}, {{{0, 1, 2}, 0, 2000}, {{1}, 0, 16}, {{2}, 0, 15}})
                                                      << true;
    // Progressive AC scan: 15 bits for each end-of-band run of 32767 blocks, so 15 bytes
    // cover 8 × 32767 = 1208 × 217 blocks.
    QTest::newRow("progressive AC scan at its bound")
        << forgedJpeg(0xC2, 9664, 1736, {0x11}, {{{0}, 0, 32767}, {{0}, 1, 15}}) << false;
    QTest::newRow("progressive AC scan one byte under")
        << forgedJpeg(0xC2, 9664, 1736, {0x11}, {{{0}, 0, 32767}, {{0}, 1, 14}}) << true;
    // 1208 × 217 = 262136 blocks at one bit each need 32767 bytes for the DC scan, so 32766 fall
    // short even though the AC scan is whole.
    QTest::newRow("progressive DC scan one byte under")
        << forgedJpeg(0xC2, 9664, 1736, {0x11}, {{{0}, 0, 32766}, {{0}, 1, 15}}) << true;
    // This row and the next are expected to pass in spite of only 10 bytes of data: an
    // arithmetic-coded frame, and a frame of height 0.
    QTest::newRow("arithmetic coding claiming 65535 x 65535")
        << forgedJpeg(0xC9, 65535, 65535, {0x11}, {{{0}, 0, 10}}) << false;
    QTest::newRow("height left to a DNL marker")
        << forgedJpeg(0xC0, 65535, 0, {0x11}, {{{0}, 0, 10}}) << false;

    // PNG.
    QTest::newRow("png rgb") << written(detailed, "PNG") << false;
    QTest::newRow("png palette") << written(withFormat(detailed, QImage::Format_Indexed8), "PNG")
                                 << false;
    QTest::newRow("png 16-bit") << written(withFormat(detailed, QImage::Format_RGBA64), "PNG")
                                << false;
    QTest::newRow("png 1-bit") << written(withFormat(detailed, QImage::Format_Mono), "PNG")
                               << false;
    QTest::newRow("flat png 3000 x 2000") << written(flat(3000, 2000), "PNG") << false;
    // 1000 rows of a filter byte and 3000 bytes: 3001000 bytes, 2908 × 1032 = 3001056.
    QTest::newRow("png at its bound") << forgedPng(1000, 1000, 8, 2, false, 2908) << false;
    QTest::newRow("png one byte under") << forgedPng(1000, 1000, 8, 2, false, 2907) << true;
    QTest::newRow("png claiming 64000 x 64000")
        << forgedPng(64000, 64000, 8, 2, false, 1000) << true;
    // At 16-bit RGBA, eight bytes a pixel, these rows come to about 1.5 × 10^20 bytes, more than a
    // 64-bit count holds.
    QTest::newRow("png claiming 4294967295 x 4294967295")
        << forgedPng(0xFFFFFFFFu, 0xFFFFFFFFu, 16, 6, false, 1000) << true;
    for (const auto& [width, height, depth, colourType] : QList<std::tuple<int, int, int, int>>{
             {1001, 997, 8, 2}, {13, 7, 1, 0}, {3, 2000, 16, 6}, {2000, 5, 4, 3}}) {
        // Bits per pixel are depth times channels (3 for colour type 2, 4 for type 6, 1 for gray
        // and palette); the bound is the interlaced row bytes divided by 1032, rounded up. For 13
        // × 7 at one bit, 31 bytes give a bound of 1, so the row under it has no data at all.
        const qint64 bound = (interlacedRawBytes(width, height,
                                                 depth
                                                     * (colourType == 2   ? 3
                                                        : colourType == 6 ? 4
                                                                          : 1))
                              + 1031)
                             / 1032;
        const QByteArray tag = QStringLiteral("interlaced %1 x %2, %3 bits, type %4, ")
                                   .arg(width)
                                   .arg(height)
                                   .arg(depth)
                                   .arg(colourType)
                                   .toLatin1();
        QTest::newRow(tag + "at its bound")
            << forgedPng(quint32(width), quint32(height), depth, colourType, true, bound) << false;
        QTest::newRow(tag + "one byte under")
            << forgedPng(quint32(width), quint32(height), depth, colourType, true, bound - 1)
            << true;
    }

    // GIF: 3-bit codes of up to 4096 pixels each.
    QTest::newRow("gif at its bound") << forgedGif(256, 128, 2, 3) << false;
    QTest::newRow("gif one byte under") << forgedGif(256, 128, 2, 2) << true;
    QTest::newRow("gif one pixel over") << forgedGif(256, 129, 2, 3) << true;
    // 9-bit codes: 300 bytes cover 2400 × 4096 / 9 = 1092266 pixels.
    QTest::newRow("gif of 9-bit codes at its bound") << forgedGif(1066, 1024, 8, 300) << false;
    QTest::newRow("gif of 9-bit codes one byte under") << forgedGif(1066, 1024, 8, 299) << true;
    QTest::newRow("gif claiming 65535 x 65535") << forgedGif(65535, 65535, 8, 1000) << true;

    // BMP, uncompressed: each row padded to four bytes, but the last row's padding may
    // be missing.
    const QByteArray rgbBmp = written(flat(4, 3), "BMP"); // rows of 12 bytes, no padding
    QTest::newRow("bmp 24-bit") << rgbBmp << false;
    QTest::newRow("bmp 24-bit one byte under") << rgbBmp.chopped(1) << true;
    const QByteArray paddedBmp = written(flat(13, 7), "BMP"); // rows of 39 + 1 bytes
    QTest::newRow("bmp 24-bit, 13 wide") << paddedBmp << false;
    QTest::newRow("bmp without its last padding") << paddedBmp.chopped(1) << false;
    QTest::newRow("bmp one byte short of its last row") << paddedBmp.chopped(2) << true;
    QTest::newRow("bmp 8-bit") << written(withFormat(detailed, QImage::Format_Indexed8), "BMP")
                               << false;
    QTest::newRow("bmp 1-bit") << written(withFormat(detailed, QImage::Format_Mono), "BMP")
                               << false;
    QTest::newRow("bmp 32-bit") << written(withFormat(detailed, QImage::Format_ARGB32), "BMP")
                                << false;
    QByteArray claimingBmp = rgbBmp;
    // A negative height means rows stored top-down; -30000 claims 30000 rows of 12 bytes from a
    // file holding 3.
    qToLittleEndian(qint32(-30000), claimingBmp.data() + 22);
    QTest::newRow("top-down bmp claiming 4 x 30000") << claimingBmp << true;
    // Run-length data may end the bitmap early, so a body of just the end code is expected to pass
    // at any claimed size.
    QTest::newRow("run-length bmp of only its end code") << emptyRleBmp(30000, 30000) << false;
    QTest::newRow("bmp whose rows overflow a 64-bit count") << overflowingBmp() << true;

    // A little-endian header whose first directory, at offset 8, has no entries; expected to pass.
    QTest::newRow("tiff claiming a size") << QByteArray("II*\0\x08\0\0\0\0\0", 10) << false;
    tifffixture::Layout flatStrips;
    flatStrips.flat = true;
    flatStrips.rowsPerStrip = 64;
    QTest::newRow("flat deflate tiff, 3000 x 2000") << writtenTiff(3000, 2000, flatStrips) << false;
    tifffixture::Layout tiles;
    tiles.rowsPerStrip = 0;
    QTest::newRow("tiled deflate tiff") << writtenTiff(100, 70, tiles) << false;
    tifffixture::Layout packBits;
    packBits.compression = COMPRESSION_PACKBITS;
    QTest::newRow("packbits tiff") << writtenTiff(100, 70, packBits) << false;
    // 4000 × 3000 RGB: 36,000,000 bytes of rows.
    QTest::newRow("deflate tiff at its bound")
        << tiffClaiming(4000, 3000, COMPRESSION_ADOBE_DEFLATE, 34884) << false;
    QTest::newRow("deflate tiff one byte under")
        << tiffClaiming(4000, 3000, COMPRESSION_ADOBE_DEFLATE, 34883) << true;
    QTest::newRow("lzw tiff at its bound")
        << tiffClaiming(4000, 3000, COMPRESSION_LZW, 9888) << false;
    QTest::newRow("lzw tiff one byte under")
        << tiffClaiming(4000, 3000, COMPRESSION_LZW, 9887) << true;
    // Uncompressed strips must hold every row byte: 100 × 100 × 3 = 30000 exactly, while 10000
    // rows would need 3000000.
    QTest::newRow("uncompressed tiff whole")
        << tiffClaiming(100, 100, COMPRESSION_NONE, 30000) << false;
    QTest::newRow("uncompressed tiff claiming a hundred times its rows")
        << tiffClaiming(100, 10000, COMPRESSION_NONE, 30000) << true;
    QTest::newRow("deflate tiff claiming 60000 x 60000 in 1 KB")
        << tiffClaiming(60000, 60000, COMPRESSION_ADOBE_DEFLATE, 1000) << true;
    QTest::newRow("jpeg-compressed tiff of no JPEG stream, 60000 x 60000")
        << tiffClaiming(60000, 60000, COMPRESSION_JPEG, 1000) << true;

    // JPEG-compressed TIFF: each strip or tile is judged as a JPEG file is.
    tifffixture::Layout jpegStrips;
    jpegStrips.compression = COMPRESSION_JPEG;
    QTest::newRow("jpeg-compressed tiff in strips") << writtenTiff(100, 70, jpegStrips) << false;
    QTest::newRow("jpeg-compressed tiff, one tile of 80 x 80 for 67 x 41")
        << tileClaiming(COMPRESSION_JPEG, 80, 80) << false;
    const QByteArray gray16 = written(withFormat(flat(16, 16), QImage::Format_Grayscale8), "JPEG");
    QTest::newRow("jpeg-in-tiff 16 x 16") << tiffAroundJpeg(gray16, 16, 16) << false;
    // Only the frame header changes, so the file stays under 600 bytes while claiming 900 million
    // pixels.
    const QByteArray claimingTiff =
        tiffAroundJpeg(claimingJpeg(gray16, 30000, 30000), 30000, 30000);
    QVERIFY2(claimingTiff.size() < 600, qPrintable(QString::number(claimingTiff.size())));
    QTest::newRow("jpeg-in-tiff claiming 30000 x 30000") << claimingTiff << true;
    QTest::newRow("its stream alone as a jpeg") << claimingJpeg(gray16, 30000, 30000) << true;
    // Refused even though the stream inside is a whole 16 × 16 JPEG: the strip claims 30000 ×
    // 30000.
    QTest::newRow("jpeg-in-tiff whose stream is smaller than its strip")
        << tiffAroundJpeg(gray16, 30000, 30000) << true;
    QTest::newRow("jpeg-in-tiff whose stream is cut")
        << tiffAroundJpeg(gray16.chopped(2), 16, 16) << true;

    // Tiles: as large as the picture rounded up to 16, or 1024 a side, whatever the
    // compression.
    tifffixture::Layout smallTiles;
    smallTiles.rowsPerStrip = 0;
    smallTiles.tileSize = 256;
    QTest::newRow("deflate tiff of 67 x 41 in a 256 x 256 tile")
        << writtenTiff(67, 41, smallTiles) << false;
    QTest::newRow("zstd tile of 1024 x 1024 for 67 x 41")
        << tileClaiming(COMPRESSION_ZSTD, 1024, 1024) << false;
    // 1040 is wider than both 1024 and 80, which is 67 rounded up to 16; the next row's 65536
    // exceeds 1024 and 48, the height 41 rounded up.
    QTest::newRow("zstd tile of 1040 x 80 for 67 x 41")
        << tileClaiming(COMPRESSION_ZSTD, 1040, 80) << true;
    QTest::newRow("zstd tile of 80 x 65536 for 67 x 41")
        << tileClaiming(COMPRESSION_ZSTD, 80, 65536) << true;
    QTest::newRow("jpeg tile of 65536 x 16384 for 67 x 41")
        << tileClaiming(COMPRESSION_JPEG, 65536, 16384) << true;
    QTest::newRow("text") << QByteArray("not a picture at all") << false;
}

// Each row truncates and rewrites the same file; no throw counts as 0 and a RuntimeError as its
// number, so a refused row needs exactly InvalidPicture, not just any error.
void DataBoundsTest::file_isRefusedOnlyWhenItsDataCannotHoldItsSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    const QString path = m_folder.filePath(QStringLiteral("picture"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    int error = 0;
    try {
        checkDataSuffices(path);
    } catch (const RuntimeError& e) {
        error = e.number();
    }
    QCOMPARE(error, refused ? int(InvalidPicture) : 0);
}

// Paths that are not picture files at all; each is expected to return without throwing.
void DataBoundsTest::notAPictureFile_passes_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << m_folder.filePath(QStringLiteral("missing.jpg"));
    QTest::newRow("folder") << m_folder.path();
    QTest::newRow("empty file") << m_folder.filePath(QStringLiteral("empty.png"));
    QTest::newRow("unreadable kernel file") << QStringLiteral("/proc/self/mem");
}

void DataBoundsTest::notAPictureFile_passes()
{
    QFETCH(QString, path);
    // The empty file is made here, before the check, because the _data slot only records its path;
    // it is made again for each row.
    QFile(m_folder.filePath(QStringLiteral("empty.png"))).open(QIODevice::WriteOnly);
    checkDataSuffices(path); // the decoder reports these; this check has nothing to say
}

QTEST_GUILESS_MAIN(DataBoundsTest)
#include "tst_databounds.moc"
