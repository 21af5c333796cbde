/*
 * Tests pointer-file loading at two levels: cursorHotSpot parses the hot spot from raw bytes, and
 * loadCursorFile builds a QCursor from a file. The file level is checked against shipped
 * resources, against a resource patched into a SandBox, and against broken files. The header
 * helper builds the minimal layout that cursorHotSpot reads, and errorNumberOfLoading turns a
 * RuntimeError into its number so several failures can be compared in one test.
 */
#include "engine/errors/runtimeerror.h"
#include "filelist/cursorfile.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QtTest>

using namespace pantilo;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Returns empty bytes if the file can't be opened; callers check for that.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file header and one directory entry whose words at offsets 10 and 12 are x and y.
QByteArray header(quint16 reserved, quint16 type, quint16 count, quint16 x, quint16 y)
{
    // Six header bytes (three little-endian words) and one 16-byte entry; every byte not written
    // below stays zero.
    QByteArray bytes(22, '\0');
    const quint16 words[] = {reserved, type, count};
    for (int i = 0; i < 3; ++i)
        qToLittleEndian(words[i], bytes.data() + 2 * i);
    qToLittleEndian(x, bytes.data() + 10);
    qToLittleEndian(y, bytes.data() + 12);
    return bytes;
}

int errorNumberOfLoading(const QString& path)
{
    try {
        loadCursorFile(path);
    } catch (const RuntimeError& error) {
        return error.number();
    }
    // 0 means the load succeeded.
    return 0;
}

} // namespace

class CursorFileTest : public QObject {
    Q_OBJECT

private slots:
    void cursorHotSpot_readsTheFirstEntryOfCursorsOnly_data();
    void cursorHotSpot_readsTheFirstEntryOfCursorsOnly();
    void shippedHandPointer_hasItsHotSpotAtTheFingertip();
    void shippedDragPointer_isAnIconWithItsHotSpotInTheCentre();
    void hotSpotOutsideTheImage_fallsBackToTheCentre();
    void badFiles_raiseTheirErrors();
};

void CursorFileTest::cursorHotSpot_readsTheFirstEntryOfCursorsOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPoint>("hotSpot");
    // Only type 2 with at least one image yields a hot spot, taken from the first entry. Type 1,
    // zero images, a nonzero reserved word, too few bytes or another format yield nothing.
    QTest::newRow("cursor") << header(0, 2, 1, 6, 9) << true << QPoint(6, 9);
    QTest::newRow("cursor with two images") << header(0, 2, 2, 31, 0) << true << QPoint(31, 0);
    QTest::newRow("icon") << header(0, 1, 1, 1, 32) << false << QPoint();
    QTest::newRow("no image") << header(0, 2, 0, 6, 9) << false << QPoint();
    QTest::newRow("reserved word set") << header(1, 2, 1, 6, 9) << false << QPoint();
    // One byte short of the 22 is rejected, so the whole first entry must be present.
    QTest::newRow("cut short") << header(0, 2, 1, 6, 9).left(21) << false << QPoint();
    QTest::newRow("a PNG file") << QByteArray("\x89PNG\r\n\x1a\n0123456789abcdef") << false
                                << QPoint();
}

void CursorFileTest::cursorHotSpot_readsTheFirstEntryOfCursorsOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, found);
    QFETCH(QPoint, hotSpot);
    const std::optional<QPoint> result = cursorHotSpot(bytes);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(*result, hotSpot);
}

void CursorFileTest::shippedHandPointer_hasItsHotSpotAtTheFingertip()
{
    const QString path = QFINDTESTDATA("../../resources/HAND-M.CUR");
    QVERIFY(!path.isEmpty());
    const QCursor hand = loadCursorFile(path);
    QCOMPARE(hand.pixmap().size(), QSize(32, 32));
    QCOMPARE(hand.hotSpot(), QPoint(6, 0));
    // The fingertip: an outline pixel at the hot spot, clear to its left.
    const QImage image = hand.pixmap().toImage();
    // Alpha 255 at the hot spot and 0 just left of it show that the drawn tip lands on the hot
    // spot.
    QCOMPARE(qAlpha(image.pixel(6, 0)), 255);
    QCOMPARE(qAlpha(image.pixel(5, 0)), 0);
}

void CursorFileTest::shippedDragPointer_isAnIconWithItsHotSpotInTheCentre()
{
    const QString path = QFINDTESTDATA("../../resources/drag.ico");
    QVERIFY(!path.isEmpty());
    const QCursor drag = loadCursorFile(path);
    QCOMPARE(drag.pixmap().size(), QSize(32, 32));
    // An icon header carries no hot spot, so the centre of the 32x32 image is used.
    QCOMPARE(drag.hotSpot(), QPoint(16, 16));
}

void CursorFileTest::hotSpotOutsideTheImage_fallsBackToTheCentre()
{
    QByteArray bytes = readFile(QFINDTESTDATA("../../resources/HAND-M.CUR"));
    QVERIFY(!bytes.isEmpty());
    // Overwrites the x word at offset 10 with 40, beyond the 32-pixel width, so the loader must
    // fall back to the centre (16, 16).
    qToLittleEndian(quint16(40), bytes.data() + 10);
    SandBox box;
    box.writeFile(QStringLiteral("far.cur"), bytes);
    QCOMPARE(loadCursorFile(box.path(QStringLiteral("far.cur"))).hotSpot(), QPoint(16, 16));
}

void CursorFileTest::badFiles_raiseTheirErrors()
{
    SandBox box;
    box.writeFile(QStringLiteral("text.cur"), "not a pointer at all");
    // A valid header with no image data behind it passes the header check but still fails as a
    // picture.
    box.writeFile(QStringLiteral("header-only.cur"), header(0, 2, 1, 0, 0));
    QCOMPARE(errorNumberOfLoading(box.path(QStringLiteral("missing.cur"))), int(FileNotFound));
    QCOMPARE(errorNumberOfLoading(box.path(QStringLiteral("text.cur"))), int(InvalidPicture));
    QCOMPARE(errorNumberOfLoading(box.path(QStringLiteral("header-only.cur"))),
             int(InvalidPicture));
}

QTEST_MAIN(CursorFileTest)
#include "tst_cursorfile.moc"
