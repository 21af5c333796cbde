/*
 * Tests the handling of a JPEG's opening, which is the start-of-image marker plus the APPn and COM
 * segments that come before the tables. One test measures where the opening ends. Another learns,
 * from a before/after pair, the opening a tool wrote when nothing else changed. A third replays
 * that opening on other files. The segment and picture helpers build byte-exact segments, so
 * expected lengths can be summed from their sizes. applyTo works on real files in a sandbox, which
 * also lets the test check file names, leftover files and missing paths.
 */
#include "engine/platform/directorylisting.h"
#include "engine/platform/nativepath.h"
#include "engine/tool/jpegheadercopy.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QFile>
#include <QTest>

using namespace pantilo;

namespace {

// The two-byte big-endian length counts itself plus the payload. The 14-byte JFIF payload gives
// 16, written as 0x00 0x10, so the whole segment is 18 bytes.
QByteArray segment(unsigned char marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

const QByteArray startOfImage("\xFF\xD8", 2);
const QByteArray jfif = segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const QByteArray exif = segment(0xE1, QByteArray("Exif\0\0MM", 8));
const QByteArray comment = segment(0xFE, "tagged");
// The tables and frame from which the pieces differ; the opening ends where they start.
QByteArray picture(const char* scan)
{
    // These are a 65-byte quantization table segment (0xDB), a frame segment (0xC0), the scan
    // bytes and the end-of-image marker. The scan text is the only part the rows vary.
    return segment(0xDB, QByteArray(65, '\1')) + segment(0xC0, "frame") + QByteArray(scan)
           + QByteArray("\xFF\xD9", 2);
}

} // namespace

class JpegHeaderCopyTest : public QObject {
    Q_OBJECT
private slots:
    void openingLength_data();
    void openingLength();
    void learn_data();
    void learn();
    void applyTo_data();
    void applyTo();
};

void JpegHeaderCopyTest::openingLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("length");
    // The length is 2 for the start marker plus each whole segment. With JFIF that is 2 + 18 = 20.
    QTest::newRow("JFIF, then tables") << startOfImage + jfif + picture("a") << 2 + jfif.size();
    QTest::newRow("APPn and COM") << startOfImage + jfif + exif + comment + picture("a")
                                  << 2 + jfif.size() + exif.size() + comment.size();
    QTest::newRow("no segment") << startOfImage + picture("a") << qsizetype(2);
    // Data that does not begin with 0xFF 0xD8 has no opening, so the length is 0.
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n") << qsizetype(0);
    // The first 10 bytes of the JFIF segment declare 16 length bytes but hold only 6 of them. A
    // length that runs past the data gives 0, not a partial length.
    QTest::newRow("segment longer than the file") << startOfImage + jfif.left(10) << qsizetype(0);
    // An opening is only measured when a segment follows it. Running out of data right after the
    // APPn segments counts as no opening.
    QTest::newRow("nothing after the opening") << startOfImage + jfif << qsizetype(0);
    // A lone 0xFF between the opening and the tables also makes the length 0.
    QTest::newRow("fill byte after the opening")
        << startOfImage + jfif + QByteArray("\xFF") + picture("a") << qsizetype(0);
}

void JpegHeaderCopyTest::openingLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, length);
    QCOMPARE(jpegOpeningLength(bytes), length);
}

void JpegHeaderCopyTest::learn_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("learnt");
    // The "before" side used by every row below, except the one where the first side is not a
    // JPEG.
    const QByteArray piece = startOfImage + jfif + picture("scan");
    QTest::newRow("segments added")
        << piece << startOfImage + jfif + exif + comment + picture("scan") << true;
    // The openings may differ completely. Learning needs only the bytes after the opening to
    // match.
    QTest::newRow("segments replaced") << piece << startOfImage + exif + picture("scan") << true;
    // A single changed scan byte means the tool touched the picture, so there is nothing to learn.
    QTest::newRow("picture changed too")
        << piece << startOfImage + jfif + exif + picture("scaN") << false;
    // Everything after the opening must match exactly, including the length. One trailing byte is
    // enough to refuse.
    QTest::newRow("bytes added at the end") << piece << piece + "x" << false;
    QTest::newRow("not a JPEG before") << QByteArray("BM....") << piece << false;
    QTest::newRow("not a JPEG after") << piece << QByteArray("BM....") << false;
}

void JpegHeaderCopyTest::learn()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, learnt);
    QCOMPARE(JpegHeaderCopy::learn(before, after).has_value(), learnt);
}

void JpegHeaderCopyTest::applyTo_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("expected"); // empty: the piece is left as it was
    // This is the opening the learnt copy writes. It is learnt below from a first piece that
    // opened with JFIF alone.
    const QByteArray tagged = startOfImage + exif + comment;
    const QByteArray name = "a_0002.jpg";
    QTest::newRow("same opening, other picture")
        << name << startOfImage + jfif + picture("other") << tagged + picture("other");
    // The name contains bytes that are not valid UTF-8. The path is built from native bytes so
    // that these bytes reach the file system unchanged and can be compared afterwards.
    QTest::newRow("name that is not UTF-8")
        << QByteArray("caf\xe9 \xff_0002.jpg") << startOfImage + jfif + picture("other")
        << tagged + picture("other");
    // A piece is rewritten only when its opening equals the learnt "before" opening byte for byte.
    // An extra COM segment leaves the piece untouched.
    QTest::newRow("opening with a segment more")
        << name << startOfImage + jfif + comment + picture("other") << QByteArray();
    QTest::newRow("other opening")
        << name << startOfImage + exif + picture("other") << QByteArray();
    // The opening is cut off mid-segment, so it cannot be measured and the file stays as it was.
    QTest::newRow("cut short in the opening")
        << name << startOfImage + jfif.left(8) << QByteArray();
    QTest::newRow("not a JPEG") << name << QByteArray("BM") + jfif << QByteArray();
}

void JpegHeaderCopyTest::applyTo()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, expected);
    const std::optional<JpegHeaderCopy> copy = JpegHeaderCopy::learn(
        startOfImage + jfif + picture("first"), startOfImage + exif + comment + picture("first"));
    QVERIFY(copy);
    SandBox box;
    box.fill({QStringLiteral("out/")});
    // The path is joined as native bytes rather than as a QString, so the odd name in the row
    // above keeps its exact bytes.
    const QByteArray path = nativePath(box.path(QStringLiteral("out/"))) + name;
    QVERIFY(writeFileAt(path, piece));

    // applyTo reports true exactly when a rewrite was expected. On refusal, the file's bytes must
    // be unchanged.
    QCOMPARE(copy->applyTo(pathFromNative(path)), !expected.isEmpty());
    QCOMPARE(readFileAt(path), expected.isEmpty() ? piece : expected);
    // After the call, the folder holds only the piece under its original name. Rewriting leaves
    // behind no side files and renames nothing.
    const QList<DirectoryEntry> inOut = readDirectory(box.path(QStringLiteral("out"))).entries;
    QCOMPARE(inOut.size(), 1);
    QCOMPARE(nativePath(inOut.first().name), name);
    // A path that does not exist is refused, and no file is created there.
    QVERIFY(!copy->applyTo(box.path(QStringLiteral("out/missing.jpg"))));
    QVERIFY(!QFile::exists(box.path(QStringLiteral("out/missing.jpg"))));
}

QTEST_GUILESS_MAIN(JpegHeaderCopyTest)
#include "tst_jpegheadercopy.moc"
