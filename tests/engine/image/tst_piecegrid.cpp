#include "engine/errors/runtimeerror.h"
#include "engine/image/piecegrid.h"

#include <QTest>

using namespace pantilo;

class PieceGridTest : public QObject {
    Q_OBJECT

private slots:
    void pieceRect_data();
    void pieceRect();
    void refused_data();
    void refused();
};

void PieceGridTest::pieceRect_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QRect>("rect");

    QTest::newRow("first cell") << 2 << 3 << QSize(1000, 500) << qint64(0) << QRect(0, 0, 333, 250);
    QTest::newRow("second row, second column")
        << 2 << 3 << QSize(1000, 500) << qint64(4) << QRect(333, 250, 333, 250);
    QTest::newRow("last cell leaves the remainder out")
        << 2 << 3 << QSize(1000, 500) << qint64(5) << QRect(666, 250, 333, 250);
    QTest::newRow("one pixel, one piece")
        << 1 << 1 << QSize(1, 1) << qint64(0) << QRect(0, 0, 1, 1);
    QTest::newRow("past 32767 pieces")
        << 200 << 200 << QSize(400, 400) << qint64(39999) << QRect(398, 398, 2, 2);
}

void PieceGridTest::pieceRect()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QSize, picture);
    QFETCH(qint64, index);
    QFETCH(QRect, rect);
    QCOMPARE(PieceGrid(rows, columns).pieceRect(index, picture), rect);
}

void PieceGridTest::refused_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<qint64>("index");

    QTest::newRow("no rows") << 0 << 3 << QSize(10, 10) << qint64(0);
    QTest::newRow("no columns") << 3 << 0 << QSize(10, 10) << qint64(0);
    QTest::newRow("index below the grid") << 2 << 2 << QSize(10, 10) << qint64(-1);
    QTest::newRow("index past the grid") << 2 << 2 << QSize(10, 10) << qint64(4);
    QTest::newRow("finer than the picture") << 1 << 20 << QSize(10, 10) << qint64(0);
}

void PieceGridTest::refused()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QSize, picture);
    QFETCH(qint64, index);
    try {
        PieceGrid(rows, columns).pieceRect(index, picture);
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPropertyValue));
    }
}

QTEST_GUILESS_MAIN(PieceGridTest)
#include "tst_piecegrid.moc"
