/*
 * Runs the split through SplitRunRig in both modes, rows and columns or a fixed piece size, and
 * checks what lands in the output folder. Each case fills the rig's host fields, calls start, then
 * reads the written pieces back by name and compares each with its rectangle of a gradient picture
 * of the same size. The refusal cases check that a bad field ends the run with one message and
 * nothing written. The last case runs one rig twice to show that the first run's tiling does not
 * carry into the second.
 */
#include "engine/split/splitrun.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace pantilo;

// The split run with a piece size and an overlap in the fields: the pieces it writes, each
// holding its rectangle of the picture, and the fields it refuses before it starts.
class TiledSplitTest : public QObject {
    Q_OBJECT
private slots:
    void pieces_holdTheirRectangles_data();
    void pieces_holdTheirRectangles();
    void eachPicture_getsItsOwnNumberOfTiles();
    void refusedFields_areSaidBeforeTheRun_data();
    void refusedFields_areSaidBeforeTheRun();
    void rowsAndColumnsAfterTiles_cutTheirOwnGrid();
};

namespace {

// "50,40 70x60" as a rectangle.
QRect rectOfText(const QString& text)
{
    // Splitting on space, comma and 'x' turns "50,40 70x60" into four parts: left 50, top 40,
    // width 70, height 60.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[ ,x]")));
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

} // namespace

void TiledSplitTest::pieces_holdTheirRectangles_data()
{
    QTest::addColumn<bool>("byPieceSize");
    QTest::addColumn<QString>("first");  // rows, or the piece width
    QTest::addColumn<QString>("second"); // columns, or the piece height
    QTest::addColumn<QString>("overlap");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QStringList>("rects");

    // The 120x100 picture gives 60x50 cells. Each piece grows by the overlap into its neighbours
    // and is clipped at the picture's edge, so the second piece starts at 60 - 10 = 50 and is 70
    // wide, reaching 120. Rectangles are listed row by row, in piece-number order.
    QTest::newRow("2 x 2 overlapping by 10")
        << false << "2"
        << "2"
        << "10" << QSize(120, 100)
        << QStringList{"0,0 70x60", "50,0 70x60", "0,40 70x60", "50,40 70x60"};
    // 120 wide in 50-pixel tiles leaves 20 for the third column, and 100 high in 40-pixel tiles
    // leaves 20 for the third row. An empty overlap field is taken as no overlap.
    QTest::newRow("tiles, narrower last column and shorter last row")
        << true << "50"
        << "40"
        << "" << QSize(120, 100)
        << QStringList{"0,0 50x40",    "50,0 50x40", "100,0 20x40", "0,40 50x40",  "50,40 50x40",
                       "100,40 20x40", "0,80 50x20", "50,80 50x20", "100,80 20x20"};
    // Two 60-pixel columns, each widened by 5 toward the other: 0 to 65 and 55 to 120.
    QTest::newRow("tiles overlapping by 5")
        << true << "60"
        << "100"
        << "5" << QSize(120, 100) << QStringList{"0,0 65x100", "55,0 65x100"};
    // A tile bigger than the picture is cut down to it, which leaves one piece.
    QTest::newRow("tile larger than the picture")
        << true << "500"
        << "400"
        << "0" << QSize(120, 100) << QStringList{"0,0 120x100"};
    // Three 10x10 cells across, but an overlap of 50 reaches past every edge, so clipping leaves
    // each piece the whole 30x10 picture.
    QTest::newRow("overlap larger than a cell")
        << false << "1"
        << "3"
        << "50" << QSize(30, 10) << QStringList{"0,0 30x10", "0,0 30x10", "0,0 30x10"};
    // A one-pixel picture stays one piece even with an overlap larger than itself.
    QTest::newRow("one pixel, tiles of one pixel") << true << "1"
                                                   << "1"
                                                   << "3" << QSize(1, 1) << QStringList{"0,0 1x1"};
}

void TiledSplitTest::pieces_holdTheirRectangles()
{
    QFETCH(bool, byPieceSize);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, overlap);
    QFETCH(QSize, picture);
    QFETCH(QStringList, rects);
    SplitRunRig rig;
    rig.host.entries << rig.box.writeImage("p.png", picture.width(), picture.height());
    // The same two data columns fill the piece size fields in tile mode and the row and column
    // fields otherwise.
    rig.host.byPieceSize = byPieceSize;
    (byPieceSize ? rig.host.pieceWidth : rig.host.rows) = first;
    (byPieceSize ? rig.host.pieceHeight : rig.host.columns) = second;
    rig.host.overlap = overlap;

    rig.start();

    QCOMPARE(rig.dialogs.errorReports(), QStringList());
    QCOMPARE(rig.lastMessage(), QStringLiteral("Done."));
    QCOMPARE(rig.outputNames().size(), rects.size());
    // The expected pixels come from gradientImage at the picture's size, so the test holds only
    // while that matches what writeImage stored as p.png.
    const QImage source = gradientImage(picture.width(), picture.height());
    for (int index = 0; index < rects.size(); ++index) {
        // Pieces take the picture's name and a four-digit, one-based number, so index 0 reads
        // p_0001.bmp.
        const QString name = QStringLiteral("/p_%1.bmp").arg(index + 1, 4, 10, QLatin1Char('0'));
        const QImage piece(rig.host.outputFolder + name);
        const QRect rect = rectOfText(rects[index]);
        QCOMPARE(piece.size(), rect.size());
        // Both sides are converted to RGB32 so that a difference in stored format alone does not
        // fail the comparison.
        QCOMPARE(piece.convertToFormat(QImage::Format_RGB32),
                 source.copy(rect).convertToFormat(QImage::Format_RGB32));
    }
}

// The last piece follows each picture's size, not the first picture's.
void TiledSplitTest::eachPicture_getsItsOwnNumberOfTiles()
{
    SplitRunRig rig;
    rig.host.entries << rig.box.writeImage("wide.png", 100, 50)
                     << rig.box.writeImage("small.png", 30, 30);
    rig.host.byPieceSize = true;
    rig.host.pieceWidth = QStringLiteral("40");
    rig.host.pieceHeight = QStringLiteral("40");

    rig.start();

    QCOMPARE(rig.dialogs.errorReports(), QStringList());
    // outputNames comes back sorted, so small's single piece comes before wide's. wide at 100x50
    // in 40x40 tiles is 3 columns (40, 40, 20) by 2 rows (40, 10), six pieces; small at 30x30 fits
    // in one tile.
    QCOMPARE(rig.outputNames(),
             (QStringList{"small_0001.bmp", "wide_0001.bmp", "wide_0002.bmp", "wide_0003.bmp",
                          "wide_0004.bmp", "wide_0005.bmp", "wide_0006.bmp"}));
    // The count covers both pictures: 6 + 1.
    QCOMPARE(rig.host.piecesWritten, 7);
}

void TiledSplitTest::refusedFields_areSaidBeforeTheRun_data()
{
    QTest::addColumn<bool>("byPieceSize");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("overlap");
    QTest::addColumn<QString>("message");
    const QString noWidth = QStringLiteral("Piece width must be a whole number greater than zero.");
    const QString noHeight =
        QStringLiteral("Piece height must be a whole number greater than zero.");
    const QString badOverlap =
        QStringLiteral("Overlap must be a whole number of pixels, zero or more.");
    QTest::newRow("width zero") << true << "0"
                                << "10"
                                << "" << noWidth;
    QTest::newRow("width a fraction") << true << "10.5"
                                      << "10"
                                      << "" << noWidth;
    // With both fields wrong only the width's message appears, so the width is checked first and
    // checking stops at the first refusal.
    QTest::newRow("height a word, width first") << true << "ten"
                                                << "ten"
                                                << "" << noWidth;
    QTest::newRow("height empty") << true << "10"
                                  << ""
                                  << "" << noHeight;
    QTest::newRow("overlap negative") << true << "10"
                                      << "10"
                                      << "-1" << badOverlap;
    // In rows-and-columns mode the empty piece size fields are not checked; the bad overlap is
    // what gets refused.
    QTest::newRow("overlap a word, rows and columns") << false << ""
                                                      << ""
                                                      << "some" << badOverlap;
}

void TiledSplitTest::refusedFields_areSaidBeforeTheRun()
{
    QFETCH(bool, byPieceSize);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, overlap);
    QFETCH(QString, message);
    SplitRunRig rig;
    rig.host.entries << rig.box.writeImage("a.png", 30, 20);
    rig.host.byPieceSize = byPieceSize;
    rig.host.pieceWidth = width;
    rig.host.pieceHeight = height;
    rig.host.overlap = overlap;

    rig.start();

    QCOMPARE(rig.dialogs.messages(), QStringList{message});
    QCOMPARE(rig.dialogs.errorReports(), QStringList());
    QVERIFY(rig.outputNames().isEmpty());
    // A refused field leaves no piece, no error report and the pointer at its default.
    QCOMPARE(rig.host.pointer, MousePointer::Default);
}

// The cutter keeps no tiles from the run before.
void TiledSplitTest::rowsAndColumnsAfterTiles_cutTheirOwnGrid()
{
    SplitRunRig rig;
    rig.host.entries << rig.box.writeImage("a.png", 60, 40);
    rig.host.byPieceSize = true;
    rig.host.pieceWidth = QStringLiteral("10");
    rig.host.pieceHeight = QStringLiteral("10");
    // 60x40 in 10x10 tiles is 6 by 4 = 24 pieces; the overlap enlarges pieces but does not change
    // their count.
    rig.host.overlap = QStringLiteral("4");
    rig.start();
    QCOMPARE(rig.outputNames().size(), 24);

    rig.host.byPieceSize = false;
    rig.host.overlap.clear();
    // A fresh output folder keeps the first run's 24 pieces out of the second count.
    rig.host.outputFolder = rig.box.path(QStringLiteral("second"));
    QDir().mkpath(rig.host.outputFolder);
    rig.start();

    QCOMPARE(rig.dialogs.errorReports(), QStringList());
    QCOMPARE(rig.outputNames().size(), 6);
    // The sixth piece being 20x20 shows the second run was cut by the rig's row and column fields
    // rather than with 10x10 tiles; with the overlap cleared, each piece is exactly its cell.
    QCOMPARE(QImage(rig.host.outputFolder + QStringLiteral("/a_0006.bmp")).size(), QSize(20, 20));
}

QTEST_GUILESS_MAIN(TiledSplitTest)
#include "tst_tiledsplit.moc"
