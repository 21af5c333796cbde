/*
 * Checks the JPEG segment walker and the TIFF directory reader against small byte blocks built in
 * this file. Each data row gives input bytes and the trace the visitor should collect:
 * "marker@offset" per JPEG segment (scans add "+entropy bytes"), or "tag:type:count" per TIFF
 * entry. The test compares the joined trace with the returned end state or next-directory offset.
 * Most JPEG rows start from smallJpeg and insert bytes or cut its tail, so their offsets are its
 * offsets shifted.
 */
#include "engine/image/formats/jpegsegments.h"
#include "engine/image/formats/tiffdirectory.h"

#include <QTest>
#include <QtEndian>

using namespace pantilo;

// QTest columns and QFETCH need these enums registered as metatypes.
Q_DECLARE_METATYPE(JpegWalkEnd)
Q_DECLARE_METATYPE(JpegWalkDepth)

namespace {

// The two-byte big-endian length counts itself plus the payload, so "ab" gives a length of 4 and a
// 6-byte segment.
QByteArray jpegSegment(uchar marker, const QByteArray& payload)
{
    char length[2];
    qToBigEndian(quint16(payload.size() + 2), length);
    return QByteArray("\xFF", 1) + char(marker) + QByteArray(length, 2) + payload;
}

// Start of image at 0, APP0 at 2, a frame at 8, a scan at 21 with 7 bytes of data (a stuffed
// byte and a restart marker among them), end of image at 38.
QByteArray smallJpeg()
{
    // Offsets follow from the lengths: APP0 takes 2..7, the frame's 9-byte payload makes it 13
    // bytes (8..20), and the scan header takes 21..30. Its 7 data bytes run 31..37, and the count
    // includes the stuffed pair and the restart marker.
    return QByteArray("\xFF\xD8", 2) + jpegSegment(0xE0, "ab")
           + jpegSegment(0xC0, QByteArray("\x08\0\x10\0\x10\x01\x01\x11\0", 9))
           + jpegSegment(0xDA, QByteArray("\x01\x01\0\0\x3F\0", 6))
           + QByteArray("\x12\xFF\0\x34\xFF\xD0\x56", 7) + QByteArray("\xFF\xD9", 2);
}

// An entry as "tag:type:count" in hexadecimal, the tag in four digits.
QString entryText(const TiffEntry& entry)
{
    // The tag is zero-padded to four hex digits, so 0x112 reads "0112".
    return QStringLiteral("%1:%2:%3")
        .arg(entry.tag, 4, 16, QLatin1Char('0'))
        .arg(entry.type)
        .arg(entry.count);
}

// A TIFF block with one directory at 8 of those entries (tag, type, count, value) and a
// next-directory offset, in either byte order.
QByteArray tiffBlock(bool bigEndian, const QList<std::array<quint32, 4>>& entries, quint32 next)
{
    // The byte-order mark and the number 42 in that order, which is all the header before the
    // first-directory offset.
    QByteArray block(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    // Writes value in the block's byte order; any width other than 2 is written as 4 bytes.
    const auto put = [&](quint32 value, int bytes) {
        char raw[4];
        if (bytes == 2)
            bigEndian ? qToBigEndian(quint16(value), raw) : qToLittleEndian(quint16(value), raw);
        else
            bigEndian ? qToBigEndian(value, raw) : qToLittleEndian(value, raw);
        block.append(raw, bytes);
    };
    // The first directory sits right after the 8-byte header.
    put(8, 4);
    put(quint32(entries.size()), 2);
    // Each entry takes 12 bytes. With two entries the count is at 8..9, entries at 10..21 and
    // 22..33, the next offset at 34..37, and the block is 38 bytes long.
    for (const auto& [tag, type, count, value] : entries) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        put(value, 4);
    }
    put(next, 4);
    return block;
}

} // namespace

// The one walker of JPEG markers and the one reader of TIFF directories that every reader of
// those formats goes through.
class FormatWalkersTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs each _data slot first to fill the rows for the slot of the same name.
    void jpegWalk_tellsEachMarkerAndWhereItEnded_data();
    void jpegWalk_tellsEachMarkerAndWhereItEnded();
    void jpegWalk_stopsWhenTheVisitorSaysSo();
    void tiffDirectory_tellsTheEntriesInsideTheBlock_data();
    void tiffDirectory_tellsTheEntriesInsideTheBlock();
};

void FormatWalkersTest::jpegWalk_tellsEachMarkerAndWhereItEnded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<JpegWalkDepth>("depth");
    QTest::addColumn<QString>("markers");
    QTest::addColumn<JpegWalkEnd>("end");
    const QByteArray jpeg = smallJpeg();
    const auto whole = JpegWalkDepth::WholeFile;
    // Only the scan segment reports entropy bytes; the other segments are told by marker and
    // offset alone.
    QTest::newRow("whole file") << jpeg << whole << "E0@2 C0@8 DA@21+7 D9@38"
                                << JpegWalkEnd::EndOfImage;
    // At header depth the walk ends at the first scan and reports no entropy bytes for it.
    QTest::newRow("headers only") << jpeg << JpegWalkDepth::Headers << "E0@2 C0@8 DA@21+0"
                                  << JpegWalkEnd::FirstScan;
    // The four inserted bytes come before the frame marker, so every later offset moves by 4
    // (8→12, 21→25, 38→42) and the walk still ends cleanly.
    QTest::newRow("stray and fill bytes before a marker")
        << jpeg.left(8) + QByteArray("\x00\x7F\xFF\xFF", 4) + jpeg.mid(8) << whole
        << "E0@2 C0@12 DA@25+7 D9@42" << JpegWalkEnd::EndOfImage;
    // Without the end marker the scan's data runs off the end, so the scan itself is never told.
    QTest::newRow("without its end marker")
        << jpeg.chopped(2) << whole << "E0@2 C0@8" << JpegWalkEnd::CutShort;
    // Eleven bytes end after the first byte of the frame's length field (10..11).
    QTest::newRow("cut in a length") << jpeg.left(11) << whole << "E0@2" << JpegWalkEnd::CutShort;
    // The frame's length promises payload through 20, but the bytes stop at 15.
    QTest::newRow("cut in a payload") << jpeg.left(15) << whole << "E0@2" << JpegWalkEnd::CutShort;
    QTest::newRow("unknown marker")
        << jpeg.left(8) + "\xFF\x02" + jpeg.mid(8) << whole << "E0@2" << JpegWalkEnd::Malformed;
    QTest::newRow("second start of image")
        << jpeg.left(8) + "\xFF\xD8" + jpeg.mid(8) << whole << "E0@2" << JpegWalkEnd::Malformed;
    // A length of 1 cannot even cover the length field itself.
    QTest::newRow("length under two") << jpeg.left(8) + QByteArray("\xFF\xC4\0\x01", 4) << whole
                                      << "E0@2" << JpegWalkEnd::Malformed;
    // Start of image followed by a non-marker byte gives NotJpeg, and the visitor is never called.
    QTest::newRow("no jpeg") << QByteArray("\xFF\xD8\0\0", 4) << whole << ""
                             << JpegWalkEnd::NotJpeg;
}

void FormatWalkersTest::jpegWalk_tellsEachMarkerAndWhereItEnded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(JpegWalkDepth, depth);
    QFETCH(QString, markers);
    QFETCH(JpegWalkEnd, end);
    QStringList told;
    bool payloadsInPlace = true;
    const JpegWalkEnd ended = walkJpegSegments(
        reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), depth,
        [&](const JpegSegment& segment) {
            // toUpper runs before the offset is filled in, so only the hex marker is upper-cased;
            // the offset stays decimal.
            QString text =
                QStringLiteral("%1@%2").arg(segment.marker, 2, 16).toUpper().arg(segment.offset);
            if (segment.marker == 0xDA)
                text += QStringLiteral("+%1").arg(segment.entropyBytes);
            told << text;
            // The payload is the segment's bytes after its marker and length.
            payloadsInPlace = payloadsInPlace
                              && (!segment.payload
                                  || segment.payload
                                         == reinterpret_cast<const uchar*>(bytes.constData()
                                                                           + segment.offset + 4));
            // Returning true asks the walker to go on to the next segment.
            return true;
        });
    QCOMPARE(told.join(u' '), markers);
    QCOMPARE(ended, end);
    QVERIFY(payloadsInPlace);
}

void FormatWalkersTest::jpegWalk_stopsWhenTheVisitorSaysSo()
{
    const QByteArray jpeg = smallJpeg();
    int told = 0;
    const JpegWalkEnd ended =
        walkJpegSegments(reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(),
                         JpegWalkDepth::WholeFile, [&](const JpegSegment& segment) {
                             ++told;
                             // Returning false on the frame, the second segment after APP0, stops
                             // the walk there, so the visitor runs twice and the result is
                             // Stopped.
                             return segment.marker != 0xC0;
                         });
    QCOMPARE(told, 2);
    QCOMPARE(ended, JpegWalkEnd::Stopped);
}

void FormatWalkersTest::tiffDirectory_tellsTheEntriesInsideTheBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<quint32>("next");
    const QList<std::array<quint32, 4>> two = {{0x0112, 3, 1, 6}, {0x8769, 4, 1, 38}};
    QTest::newRow("little-endian") << tiffBlock(false, two, 0) << "0112:3:1 8769:4:1" << 0u;
    QTest::newRow("big-endian, a next directory")
        << tiffBlock(true, two, 38) << "0112:3:1 8769:4:1" << 38u;
    // Thirty bytes end inside the second entry (22..33), so only the first is told and no next
    // offset can be read.
    QTest::newRow("cut in its second entry")
        << tiffBlock(false, two, 0).left(30) << "0112:3:1" << 0u;
    // Dropping one byte cuts the next offset, so both entries are told but the result is 0, not
    // 38.
    QTest::newRow("cut in its next offset")
        << tiffBlock(false, two, 38).chopped(1) << "0112:3:1 8769:4:1" << 0u;
    QTest::newRow("no entries") << tiffBlock(false, {}, 0) << "" << 0u;
    // Nine bytes end inside the entry count at 8..9.
    QTest::newRow("directory past the block") << tiffBlock(false, two, 0).left(9) << "" << 0u;
}

void FormatWalkersTest::tiffDirectory_tellsTheEntriesInsideTheBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, entries);
    QFETCH(quint32, next);
    const TiffBlock tiff(block);
    // Even the cut blocks keep their 8-byte header, so each must still count as a valid block.
    QVERIFY(tiff.valid());
    QStringList told;
    const quint32 nextDirectory =
        walkTiffDirectory(tiff, tiff.firstDirectory(), [&](const TiffEntry& entry) {
            told << entryText(entry);
            return true;
        });
    QCOMPARE(told.join(u' '), entries);
    QCOMPARE(nextDirectory, next);
}

// No GUI is needed; the .moc include builds the meta-object for the Q_OBJECT class declared in
// this .cpp.
QTEST_GUILESS_MAIN(FormatWalkersTest)
#include "tst_formatwalkers.moc"
