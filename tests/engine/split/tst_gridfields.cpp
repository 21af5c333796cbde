/*
 * Checks how the texts of the grid fields become a grid, in either the rows-and-columns mode or
 * the piece-size mode. One table gives, for a picture size, the number of pieces cut and the last
 * piece's rectangle, or -1 where the fields give no grid; each grid is also checked against the
 * index of the run's last piece. A second table checks which fault the fields name first: columns
 * before rows, width before height, and overlap only after the grid's own fields.
 */
#include "engine/split/gridfields.h"
#include "engine/split/gridoptions.h"

#include <QTest>

using namespace pantilo;

namespace {

// Fields for the rows-and-columns mode; byPieceSize is left as the type constructs it.
GridFieldTexts rowsAndColumns(const QString& rows, const QString& columns, const QString& overlap)
{
    GridFieldTexts texts;
    texts.rows = rows;
    texts.columns = columns;
    texts.overlap = overlap;
    return texts;
}

// Fields for the piece-size mode; the rows and columns fields are not set, and the fault table
// shows they are then not checked.
GridFieldTexts pieceSize(const QString& width, const QString& height, const QString& overlap)
{
    GridFieldTexts texts;
    texts.byPieceSize = true;
    texts.pieceWidth = width;
    texts.pieceHeight = height;
    texts.overlap = overlap;
    return texts;
}

} // namespace

// Registered so the data tables can carry these types in their columns.
Q_DECLARE_METATYPE(GridFieldTexts)
Q_DECLARE_METATYPE(GridFieldFault)

// The grid the fields give, as the run, the preview and the command line ask for it.
class GridFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void fields_giveTheGridAndItsPieces_data();
    void fields_giveTheGridAndItsPieces();
    void refusedFields_nameTheFirstFault_data();
    void refusedFields_nameTheFirstFault();
};

void GridFieldsTest::fields_giveTheGridAndItsPieces_data()
{
    QTest::addColumn<GridFieldTexts>("texts");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<qint64>("pieces"); // -1: no grid
    QTest::addColumn<QRect>("lastPiece");

    // 1000 wide in 3 columns and 500 high in 2 rows: the last piece starts at x 666 and y 250 and
    // is 333 by 250.
    QTest::newRow("rows and columns") << rowsAndColumns("2", "3", "") << QSize(1000, 500)
                                      << qint64(6) << QRect(666, 250, 333, 250);
    // Each piece is 600 by 500 before overlap; the last one starts 10 back on each axis, at 590
    // and 490, and runs to the picture's edge, giving 610 by 510.
    QTest::newRow("rows and columns overlapping by 10")
        << rowsAndColumns("2", "2", "10") << QSize(1200, 1000) << qint64(4)
        << QRect(590, 490, 610, 510);
    QTest::newRow("fractions write part of the grid")
        << rowsAndColumns("1.5", "1.5", "0") << QSize(100, 100) << qint64(2)
        << QRect(50, 0, 50, 50);
    // Tiles of 400 start at 0, 400 and 800 across 1000 and at 0 and 400 down 500, so there are 3
    // by 2 pieces and the last is only 200 by 100.
    QTest::newRow("tiles with a remainder") << pieceSize("400", "400", "") << QSize(1000, 500)
                                            << qint64(6) << QRect(800, 400, 200, 100);
    QTest::newRow("tiles, blanks around") << pieceSize(" 400 ", "400 ", " 0 ") << QSize(1000, 500)
                                          << qint64(6) << QRect(800, 400, 200, 100);
    // The second tile on each axis starts 32 back: 2048 - 32 gives 2016 and 1024 - 32 gives 992,
    // and the piece then reaches 3000 and 2000.
    QTest::newRow("tiles overlapping by 32") << pieceSize("1024", "1024", "32") << QSize(3000, 2000)
                                             << qint64(6) << QRect(2016, 992, 984, 1008);
    QTest::newRow("tile larger than the picture")
        << pieceSize("5000", "5000", "") << QSize(1000, 500) << qint64(1) << QRect(0, 0, 1000, 500);
    // An overlap larger than the piece and the picture still gives the single pixel.
    QTest::newRow("one pixel") << pieceSize("1", "1", "7") << QSize(1, 1) << qint64(1)
                               << QRect(0, 0, 1, 1);
    QTest::newRow("tile width zero")
        << pieceSize("0", "10", "") << QSize(10, 10) << qint64(-1) << QRect();
    QTest::newRow("tile a fraction")
        << pieceSize("10", "2.5", "") << QSize(10, 10) << qint64(-1) << QRect();
    QTest::newRow("overlap negative")
        << rowsAndColumns("2", "2", "-3") << QSize(10, 10) << qint64(-1) << QRect();
    QTest::newRow("overlap a word")
        << pieceSize("5", "5", "wide") << QSize(10, 10) << qint64(-1) << QRect();
}

void GridFieldsTest::fields_giveTheGridAndItsPieces()
{
    QFETCH(GridFieldTexts, texts);
    QFETCH(QSize, picture);
    QFETCH(qint64, pieces);
    const std::optional<GridCounts> grid = gridOfFields(texts);
    // A grid exists exactly when the row expects a count; the early return keeps pieces - 1 from
    // being used as an index when pieces is -1.
    QCOMPARE(grid.has_value(), pieces >= 0);
    if (!grid)
        return;
    QCOMPARE(grid->piecesCut(picture), pieces);
    QTEST(grid->pieceGrid().pieceRect(pieces - 1, picture), "lastPiece");
    // The run's last index agrees with the count.
    QCOMPARE(qint64(GridOptions::ofFields(texts).lastPieceIndex(grid->pieceGrid(), picture)) + 1,
             pieces);
}

void GridFieldsTest::refusedFields_nameTheFirstFault_data()
{
    QTest::addColumn<GridFieldTexts>("texts");
    QTest::addColumn<GridFieldFault>("fault");
    QTest::newRow("rows and columns") << rowsAndColumns("2", "3", "") << GridFieldFault::None;
    // Both fields are wrong, yet columns is named, so columns are checked before rows.
    QTest::newRow("columns before rows") << rowsAndColumns("0", "x", "") << GridFieldFault::Columns;
    QTest::newRow("rows") << rowsAndColumns("", "3", "") << GridFieldFault::Rows;
    QTest::newRow("piece size ignores the rows")
        << pieceSize("64", "48", "") << GridFieldFault::None;
    // Both sizes are refused, and width is named first.
    QTest::newRow("width before height") << pieceSize("-1", "0", "") << GridFieldFault::PieceWidth;
    QTest::newRow("height") << pieceSize("64", "4.8", "") << GridFieldFault::PieceHeight;
    // The grid fields are valid here, so the bad overlap is the first fault.
    QTest::newRow("overlap after the grid")
        << pieceSize("64", "48", "-1") << GridFieldFault::Overlap;
    QTest::newRow("overlap of rows and columns")
        << rowsAndColumns("2", "3", "1e3") << GridFieldFault::Overlap;
}

void GridFieldsTest::refusedFields_nameTheFirstFault()
{
    QFETCH(GridFieldTexts, texts);
    QTEST(gridFieldFault(texts), "fault");
}

QTEST_GUILESS_MAIN(GridFieldsTest)
#include "tst_gridfields.moc"
