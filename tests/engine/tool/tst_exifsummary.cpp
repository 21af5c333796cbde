/*
 * Tests the EXIF summary reader, which reads an EXIF block and reports its orientation, whether it
 * carries a thumbnail directory (IFD1) and whether it records a stored pixel size. The cases
 * expect describesTheWholePicture to hold whenever one of these is present, a normal orientation
 * of 1 aside. exifBlock builds TIFF-structured blocks byte by byte so each case controls byte
 * order, entry types and directory layout. The blocks go straight to summariseExif, then inside
 * JPEG APP1 segments, PNG eXIf chunks and WebP EXIF chunks, to check where each file reader looks
 * and what it passes over.
 */
#include "engine/image/encode/pngwriter.h"
#include "engine/platform/nativepath.h"
#include "engine/tool/exifsummary.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QTest>
#include <QtEndian>

using namespace pantilo;

namespace {

// TIFF field type codes: SHORT is 3 (two bytes), LONG is 4 (four bytes).
constexpr quint16 Short = 3;
constexpr quint16 Long = 4;

// One directory entry; its count is always written as 1, so value is the single number itself.
struct Entry {
    quint16 tag;
    quint16 type;
    quint32 value;
};

// An EXIF block: its mark, a TIFF header in the given byte order, IFD0 with the entries
// given and a pointer to an EXIF directory of its own entries (when there are any), and an
// IFD1 when asked.
QByteArray exifBlock(bool bigEndian, QList<Entry> ifd0, const QList<Entry>& exifIfd, bool ifd1)
{
    // A directory is a two-byte count, twelve bytes per entry and a four-byte offset to the next;
    // three entries take 2 + 36 + 4 = 42 bytes.
    const auto directoryBytes = [](qsizetype entries) { return quint32(2 + 12 * entries + 4); };
    // The pointer to the EXIF directory (tag 0x8769) is added before any size is worked out, since
    // its own twelve bytes lengthen IFD0; its value is filled in once the offset is known.
    if (!exifIfd.isEmpty())
        ifd0 << Entry{0x8769, Long, 0};
    // Offsets count from the start of the TIFF header: 8 header bytes, then IFD0, then the EXIF
    // directory, then IFD1. For example, two entries plus the pointer put the EXIF directory at 8
    // + 42 = 50.
    const quint32 exifAt = 8 + directoryBytes(ifd0.size());
    const quint32 ifd1At = exifAt + (exifIfd.isEmpty() ? 0 : directoryBytes(exifIfd.size()));
    if (!exifIfd.isEmpty())
        ifd0.last().value = exifAt;

    QByteArray tiff;
    // Writes the low bytes of value, most significant first for big-endian: 42 in two bytes is 00
    // 2A as MM and 2A 00 as II.
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff.append(char((value >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xFF));
    };
    const auto directory = [&](const QList<Entry>& entries, quint32 next) {
        put(quint32(entries.size()), 2);
        for (const Entry& entry : entries) {
            put(entry.tag, 2);
            put(entry.type, 2);
            put(1, 4);
            // A SHORT fills only half of the four-byte value field, so two zero bytes follow it
            // and the number sits at the field's start in either byte order.
            put(entry.value, entry.type == Short ? 2 : 4);
            if (entry.type == Short)
                put(0, 2);
        }
        // next is the offset of the following directory, or 0 to end the chain; only IFD0 links
        // onward, to IFD1.
        put(next, 4);
    };
    tiff = bigEndian ? QByteArray("MM", 2) : QByteArray("II", 2);
    // The TIFF magic 42, then offset 8 for IFD0, right after the header.
    put(42, 2);
    put(8, 4);
    directory(ifd0, ifd1 ? ifd1At : 0);
    if (!exifIfd.isEmpty())
        directory(exifIfd, 0);
    if (ifd1)
        directory({{0x0103, Short, 6}}, 0);
    // The six-byte mark comes before the TIFF data, as in a JPEG APP1 payload; none of the offsets
    // above count it.
    return QByteArray("Exif\0\0", 6) + tiff;
}

const Entry make{0x010F, Long, 0x12345678}; // stands for any tag of no concern here

} // namespace

// What a JPEG's EXIF says of the whole picture decides which tags a tag copy leaves out.
class ExifSummaryTest : public QObject {
    Q_OBJECT
private slots:
    void summary_data();
    void summary();
    void jpegFile_data();
    void jpegFile();
    void pictureFile_readsPngAndWebpChunks_data();
    void pictureFile_readsPngAndWebpChunks();
};

void ExifSummaryTest::summary_data()
{
    QTest::addColumn<QByteArray>("exif");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<bool>("storedSize");
    QTest::addColumn<bool>("wholePicture");
    QTest::newRow("camera tags only")
        << exifBlock(false, {make}, {}, false) << 0 << false << false << false;
    QTest::newRow("normal orientation")
        << exifBlock(false, {make, {0x0112, Short, 1}}, {}, false) << 1 << false << false << false;
    QTest::newRow("turned, little-endian")
        << exifBlock(false, {{0x0112, Short, 6}}, {}, false) << 6 << false << false << true;
    QTest::newRow("turned, big-endian")
        << exifBlock(true, {make, {0x0112, Short, 8}}, {}, false) << 8 << false << false << true;
    // An orientation stored as LONG rather than SHORT is still read.
    QTest::newRow("turned, stored as LONG big-endian")
        << exifBlock(true, {{0x0112, Long, 6}}, {}, false) << 6 << false << false << true;
    // 9 is outside the orientations 1 to 8 and is reported as 0.
    QTest::newRow("no orientation: 9")
        << exifBlock(false, {{0x0112, Short, 9}}, {}, false) << 0 << false << false << false;
    QTest::newRow("thumbnail") << exifBlock(true, {make}, {}, true) << 0 << true << false << true;
    // 0xA002 and 0xA003 sit in the EXIF directory, reached through the pointer in IFD0; either one
    // alone counts as a stored size.
    QTest::newRow("stored width") << exifBlock(false, {make}, {{0xA002, Long, 4000}}, false) << 0
                                  << false << true << true;
    QTest::newRow("stored height, big-endian")
        << exifBlock(true, {make}, {{0xA003, Short, 3000}}, false) << 0 << false << true << true;
    const QByteArray phone =
        exifBlock(false, {make, {0x0112, Short, 6}}, {{0xA002, Long, 4000}}, true);
    QTest::newRow("phone photo") << phone << 6 << true << true << true;
    // Twenty bytes keep the mark, the header, the entry count and a third of the first entry, and
    // nothing is reported.
    QTest::newRow("cut short in a directory") << phone.left(20) << 0 << false << false << false;
    // Without its Exif mark the block is not read.
    QTest::newRow("no EXIF mark") << phone.mid(6) << 0 << false << false << false;
    // The byte order mark XX is neither II nor MM.
    QTest::newRow("not TIFF") << QByteArray("Exif\0\0XX*\0\0\0\0\x08", 14) << 0 << false << false
                              << false;
}

void ExifSummaryTest::summary()
{
    QFETCH(QByteArray, exif);
    QFETCH(int, orientation);
    QFETCH(bool, thumbnail);
    QFETCH(bool, storedSize);
    QFETCH(bool, wholePicture);
    const ExifSummary summary = summariseExif(exif);
    QCOMPARE(summary.orientation, orientation);
    QCOMPARE(summary.hasThumbnail, thumbnail);
    QCOMPARE(summary.hasStoredSize, storedSize);
    QCOMPARE(summary.describesTheWholePicture(), wholePicture);
}

void ExifSummaryTest::jpegFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("wholePicture");
    const QByteArray phone = exifBlock(false, {{0x0112, Short, 6}}, {}, false);
    const auto segment = [](char marker, const QByteArray& payload) {
        // A JPEG segment length counts its own two bytes plus the payload and is written
        // big-endian.
        const int length = int(payload.size()) + 2;
        return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + payload;
    };
    const QByteArray jfif = segment('\xE0', QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const QByteArray scan = segment('\xDA', "scan") + "data";
    // The reader passes over the JFIF APP0 segment to the EXIF APP1 after it.
    QTest::newRow("after JFIF") << "\xFF\xD8" + jfif + segment('\xE1', phone) + scan << true;
    // An APP1 carrying XMP rather than EXIF is passed over, and the EXIF one after it is used.
    QTest::newRow("XMP first") << "\xFF\xD8" + segment('\xE1', "http://ns.adobe.com/xap/1.0/")
                                      + segment('\xE1', phone) + scan
                               << true;
    // EXIF placed after the start of scan is not taken.
    QTest::newRow("after the scan") << "\xFF\xD8" + jfif + scan + segment('\xE1', phone) << false;
    QTest::newRow("none") << "\xFF\xD8" + jfif + scan << false;
    // A PNG signature in place of FF D8 means the file is not read as a JPEG, whatever follows.
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1A\n") + segment('\xE1', phone)
                                << false;
}

void ExifSummaryTest::jpegFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, wholePicture);
    SandBox box;
    box.writeFile("photo.jpg", file);
    QCOMPARE(jpegExifSummary(box.path("photo.jpg")).describesTheWholePicture(), wholePicture);
    // The same bytes under a name whose native form is Latin-1 "café" must be reached through
    // pathFromNative.
    const QByteArray latin1Name = nativePath(box.path()) + "/caf\xe9.jpg";
    QVERIFY(writeFileAt(latin1Name, file));
    QCOMPARE(jpegExifSummary(pathFromNative(latin1Name)).describesTheWholePicture(), wholePicture);
    // A missing file gives a summary that describes nothing.
    QVERIFY(!jpegExifSummary(box.path("missing.jpg")).describesTheWholePicture());
    // A named pipe nobody writes to is not read: it would keep the reader for good.
    QVERIFY(makeSpecialFile(QStringLiteral("pipe"), nativePath(box.path("pipe.jpg"))));
    QVERIFY(!jpegExifSummary(box.path("pipe.jpg")).describesTheWholePicture());
}

// A PNG's eXIf chunk and a WebP's EXIF chunk say what a JPEG's EXIF segment says; both
// store the block without its mark.
void ExifSummaryTest::pictureFile_readsPngAndWebpChunks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("orientation");
    const QByteArray phone = exifBlock(false, {{0x0112, Short, 6}}, {}, false);
    const QByteArray png("\x89PNG\r\n\x1A\n", 8);
    // IHDR gets 13 bytes of filler; the eXIf chunk is found regardless of these values.
    const QByteArray header = pngChunk("IHDR", QByteArray(13, '\1'));
    const QByteArray end = pngChunk("IEND", {});
    const auto riff = [](const QByteArray& type, const QByteArray& data) {
        QByteArray chunk = type + QByteArray(4, '\0') + data;
        // A RIFF chunk size is little-endian and leaves out the eight-byte header and any pad
        // byte; a chunk of odd length gets one pad byte so the next one starts on an even offset.
        qToLittleEndian(quint32(data.size()), chunk.data() + 4);
        return data.size() % 2 != 0 ? chunk + '\0' : chunk;
    };
    const auto webp = [](const QByteArray& chunks) {
        QByteArray file = "RIFF" + QByteArray(4, '\0') + "WEBP" + chunks;
        // The RIFF size counts everything after its own eight bytes, "WEBP" included.
        qToLittleEndian(quint32(file.size() - 8), file.data() + 4);
        return file;
    };
    QTest::newRow("png, before the data")
        << "a.png" << png + header + pngChunk("eXIf", phone.mid(6)) + end << 6;
    // The eXIf chunk is found whether it comes before or after the image data.
    QTest::newRow("png, after the data")
        << "a.png" << png + header + pngChunk("IDAT", "data") + pngChunk("eXIf", phone.mid(6)) + end
        << 6;
    // A block that keeps its Exif mark is read too.
    QTest::newRow("png, block with its mark")
        << "a.png" << png + header + pngChunk("eXIf", phone) + end << 6;
    QTest::newRow("png without one") << "a.png" << png + header + end << 0;
    // Chopping 20 bytes leaves the chunk claiming more data than the file holds, and nothing is
    // reported.
    QTest::newRow("png, chunk longer than the file")
        << "a.png" << png + header + pngChunk("eXIf", phone.mid(6)).chopped(20) << 0;
    // The three-byte ICCP chunk is followed by a pad byte, which the reader must skip to reach the
    // EXIF chunk with orientation 6.
    QTest::newRow("webp, after a chunk of odd length")
        << "a.webp"
        << webp(riff("VP8X", QByteArray(10, '\0')) + riff("ICCP", "abc")
                + riff("EXIF", phone.mid(6)))
        << 6;
    QTest::newRow("webp without one") << "a.webp" << webp(riff("VP8X", QByteArray(10, '\0'))) << 0;
}

void ExifSummaryTest::pictureFile_readsPngAndWebpChunks()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(int, orientation);
    SandBox box;
    box.writeFile(name, file);
    const ExifSummary summary = pictureExifSummary(box.path(name));
    QCOMPARE(summary.orientation, orientation);
    // Orientation is the only whole-picture fact in these blocks, so the whole-picture answer
    // follows it.
    QCOMPARE(summary.describesTheWholePicture(), orientation != 0);
}

QTEST_GUILESS_MAIN(ExifSummaryTest)
#include "tst_exifsummary.moc"
