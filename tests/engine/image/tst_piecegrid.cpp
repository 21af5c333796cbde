#include "engine/errors/runtimeerror.h"
#include "engine/image/piecegrid.h"
#include "tests/support/piecegrids.h"

#include <QTest>

using namespace pantilo;

class PieceGridTest : public QObject {
    Q_OBJECT

private slots:
    void pieceRect_data();
    void pieceRect();
    void pieceCount_data();
    void pieceCount();
    void refused_data();
    void refused();
};

// Columns: counts as columns × rows (invalid for tiles), the tile size, the overlap, the
// picture, the piece index and where that piece lies.
void PieceGridTest::pieceRect_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QRect>("rect");

    const QSize tiles(-1, -1);
    const QSize noTile;
    const QSize picture(1000, 500);
    QTest::newRow("first cell") << QSize(3, 2) << noTile << 0 << picture << qint64(0)
                                << QRect(0, 0, 333, 250);
    QTest::newRow("second row, second column")
        << QSize(3, 2) << noTile << 0 << picture << qint64(4) << QRect(333, 250, 333, 250);
    QTest::newRow("last cell leaves the remainder out")
        << QSize(3, 2) << noTile << 0 << picture << qint64(5) << QRect(666, 250, 333, 250);
    QTest::newRow("one pixel, one piece")
        << QSize(1, 1) << noTile << 0 << QSize(1, 1) << qint64(0) << QRect(0, 0, 1, 1);
    QTest::newRow("past 32767 pieces") << QSize(200, 200) << noTile << 0 << QSize(400, 400)
                                       << qint64(39999) << QRect(398, 398, 2, 2);

    QTest::newRow("tile, full") << tiles << QSize(400, 400) << 0 << picture << qint64(1)
                                << QRect(400, 0, 400, 400);
    QTest::newRow("tile, last column narrower")
        << tiles << QSize(400, 400) << 0 << picture << qint64(2) << QRect(800, 0, 200, 400);
    QTest::newRow("tile, last row shorter")
        << tiles << QSize(400, 400) << 0 << picture << qint64(3) << QRect(0, 400, 400, 100);
    QTest::newRow("tile larger than the picture")
        << tiles << QSize(4000, 4000) << 0 << picture << qint64(0) << QRect(0, 0, 1000, 500);
    QTest::newRow("tile of one pixel")
        << tiles << QSize(1, 1) << 0 << QSize(3, 2) << qint64(5) << QRect(2, 1, 1, 1);

    const QSize poster(1200, 1000);
    QTest::newRow("overlap, top left")
        << QSize(2, 2) << noTile << 10 << poster << qint64(0) << QRect(0, 0, 610, 510);
    QTest::newRow("overlap, top right")
        << QSize(2, 2) << noTile << 10 << poster << qint64(1) << QRect(590, 0, 610, 510);
    QTest::newRow("overlap, bottom right")
        << QSize(2, 2) << noTile << 10 << poster << qint64(3) << QRect(590, 490, 610, 510);
    QTest::newRow("overlap, inner piece grows on every side")
        << QSize(3, 3) << noTile << 5 << QSize(300, 300) << qint64(4) << QRect(95, 95, 110, 110);
    QTest::newRow("overlap larger than a cell")
        << QSize(4, 1) << noTile << 150 << QSize(400, 100) << qint64(1) << QRect(0, 0, 350, 100);
    QTest::newRow("overlap far larger than the picture")
        << QSize(2, 1) << noTile << 2147483647 << QSize(10, 10) << qint64(1) << QRect(0, 0, 10, 10);
    QTest::newRow("overlap with tiles, last column")
        << tiles << QSize(400, 400) << 32 << picture << qint64(2) << QRect(768, 0, 232, 432);
}

void PieceGridTest::pieceRect()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(QSize, picture);
    QFETCH(qint64, index);
    QFETCH(QRect, rect);
    QCOMPARE(gridOf(counts, tile, overlap).pieceRect(index, picture), rect);
}

void PieceGridTest::pieceCount_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<qint64>("count");

    QTest::newRow("rows × columns") << QSize(3, 2) << QSize() << QSize(10, 10) << qint64(6);
    QTest::newRow("tiles that fit") << QSize(-1, -1) << QSize(5, 5) << QSize(10, 10) << qint64(4);
    QTest::newRow("tiles with a remainder")
        << QSize(-1, -1) << QSize(4, 3) << QSize(10, 10) << qint64(12);
    QTest::newRow("33,124 pieces") << QSize(182, 182) << QSize() << QSize(10, 10) << qint64(33124);
}

void PieceGridTest::pieceCount()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(QSize, picture);
    QFETCH(qint64, count);
    QCOMPARE(gridOf(counts, tile, 0).pieceCount(picture), count);
}

void PieceGridTest::refused_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<qint64>("index");

    QTest::newRow("no rows") << QSize(3, 0) << QSize() << 0 << qint64(0);
    QTest::newRow("no columns") << QSize(0, 3) << QSize() << 0 << qint64(0);
    QTest::newRow("tile of no width") << QSize(-1, -1) << QSize(0, 5) << 0 << qint64(0);
    QTest::newRow("negative overlap") << QSize(2, 2) << QSize() << -1 << qint64(0);
    QTest::newRow("index below the grid") << QSize(2, 2) << QSize() << 0 << qint64(-1);
    QTest::newRow("index past the grid") << QSize(2, 2) << QSize() << 0 << qint64(4);
    QTest::newRow("index past the tiles") << QSize(-1, -1) << QSize(5, 5) << 0 << qint64(4);
    QTest::newRow("finer than the picture") << QSize(20, 1) << QSize() << 0 << qint64(0);
}

void PieceGridTest::refused()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(qint64, index);
    try {
        gridOf(counts, tile, overlap).pieceRect(index, QSize(10, 10));
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPropertyValue));
    }
}

QTEST_GUILESS_MAIN(PieceGridTest)
#include "tst_piecegrid.moc"
