/*
 * Tests PieceGrid's geometry: where each piece lies in grids of rows × columns, in tile grids and
 * with an overlap; how many pieces a grid has; which settings and indices raise a RuntimeError
 * numbered InvalidPropertyValue; how the Drop, Spread, Keep, Pad and Centre edges place pieces,
 * with and without a margin and spacing; what part of a padded piece lies in the picture; what
 * withCounts keeps; and when no piece fits within a side. Each grid is built by gridOf from
 * counts, tile size and overlap, then refined by the chained with… methods, which return the
 * changed grid. Expected positions are written as "start+length" strings that the stretches helper
 * produces from pieceRect.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/piecegrid.h"
#include "tests/support/piecegrids.h"

#include <QStringList>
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
    void edges_data();
    void edges();
    void paddedPieces_data();
    void paddedPieces();
    void edgeSettingsRefused_data();
    void edgeSettingsRefused();
    void withCounts_keepsTheSettings_data();
    void withCounts_keepsTheSettings();
    void everyPieceExceeds_data();
    void everyPieceExceeds();
};

namespace {

// "0+3 3+4 7+3": where the pieces of the first row (columns) or column (rows) lie.
QString stretches(const PieceGrid& grid, const QSize& picture, Qt::Orientation along)
{
    QStringList parts;
    // columns is also the step between the first pieces of successive rows, so it is needed when
    // walking down the rows too.
    const int columns = grid.columnsIn(picture);
    const int count = along == Qt::Horizontal ? columns : grid.rowsIn(picture);
    for (int i = 0; i < count; ++i) {
        // Across, piece i of the first row is index i; down, the first piece of row i is i ×
        // columns, computed as qint64 like every piece index: with 3 columns, row 2 begins at
        // index 6.
        const QRect rect =
            grid.pieceRect(along == Qt::Horizontal ? i : qint64(i) * columns, picture);
        parts << (along == Qt::Horizontal
                      ? QStringLiteral("%1+%2").arg(rect.x()).arg(rect.width())
                      : QStringLiteral("%1+%2").arg(rect.y()).arg(rect.height()));
    }
    // A grid with no pieces along that side joins to an empty string, which the tables expect for
    // such grids.
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Lets GridEdge be a data column in the tables below.
Q_DECLARE_METATYPE(GridEdge)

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

    // Invalid counts mark a tile grid; an invalid tile marks a grid of counts.
    const QSize tiles(-1, -1);
    const QSize noTile;
    const QSize picture(1000, 500);
    // 1000 / 3 rounds down to 333 and 500 / 2 is 250, so every cell of this 3 × 2 grid is 333 ×
    // 250.
    QTest::newRow("first cell") << QSize(3, 2) << noTile << 0 << picture << qint64(0)
                                << QRect(0, 0, 333, 250);
    // With 3 columns, index 4 is row 1, column 1: x = 333, y = 250.
    QTest::newRow("second row, second column")
        << QSize(3, 2) << noTile << 0 << picture << qint64(4) << QRect(333, 250, 333, 250);
    // Index 5 is column 2 at x = 666 and ends at 999, so the 1000th column of pixels belongs to no
    // piece.
    QTest::newRow("last cell leaves the remainder out")
        << QSize(3, 2) << noTile << 0 << picture << qint64(5) << QRect(666, 250, 333, 250);
    QTest::newRow("one pixel, one piece")
        << QSize(1, 1) << noTile << 0 << QSize(1, 1) << qint64(0) << QRect(0, 0, 1, 1);
    // 200 × 200 cells of 2 × 2 px on 400 px: index 39999 is row 199, column 199, at (398, 398).
    QTest::newRow("past 32767 pieces") << QSize(200, 200) << noTile << 0 << QSize(400, 400)
                                       << qint64(39999) << QRect(398, 398, 2, 2);

    // 1000 px in 400 px tiles gives three columns (two whole, one of 200 px) and 500 px gives two
    // rows, so index 1 is the second tile of the first row, index 2 the narrower one from 800 and
    // index 3 the start of the 100 px second row.
    QTest::newRow("tile, full") << tiles << QSize(400, 400) << 0 << picture << qint64(1)
                                << QRect(400, 0, 400, 400);
    QTest::newRow("tile, last column narrower")
        << tiles << QSize(400, 400) << 0 << picture << qint64(2) << QRect(800, 0, 200, 400);
    QTest::newRow("tile, last row shorter")
        << tiles << QSize(400, 400) << 0 << picture << qint64(3) << QRect(0, 400, 400, 100);
    // A tile larger than the picture is cut down to the whole picture.
    QTest::newRow("tile larger than the picture")
        << tiles << QSize(4000, 4000) << 0 << picture << qint64(0) << QRect(0, 0, 1000, 500);
    // 1 px tiles on 3 × 2 give 3 columns, so index 5 is column 2 of row 1.
    QTest::newRow("tile of one pixel")
        << tiles << QSize(1, 1) << 0 << QSize(3, 2) << qint64(5) << QRect(2, 1, 1, 1);

    const QSize poster(1200, 1000);
    // Cells of 600 × 500 grow by 10 px on each side but stop at the picture's edges: the top-left
    // one spans 0–610 across and 0–510 down.
    QTest::newRow("overlap, top left")
        << QSize(2, 2) << noTile << 10 << poster << qint64(0) << QRect(0, 0, 610, 510);
    // The top-right cell starts at 600 − 10 = 590 and runs to the right edge, 610 px.
    QTest::newRow("overlap, top right")
        << QSize(2, 2) << noTile << 10 << poster << qint64(1) << QRect(590, 0, 610, 510);
    QTest::newRow("overlap, bottom right")
        << QSize(2, 2) << noTile << 10 << poster << qint64(3) << QRect(590, 490, 610, 510);
    // The centre cell of a 3 × 3 grid on 300 px spans 100–200 each way; 5 px more on each side
    // gives 95 and 110 px.
    QTest::newRow("overlap, inner piece grows on every side")
        << QSize(3, 3) << noTile << 5 << QSize(300, 300) << qint64(4) << QRect(95, 95, 110, 110);
    // Cell 1 spans 100–200; 150 px more on each side reaches −50 and 350, and the left is held at
    // 0, giving 350 px.
    QTest::newRow("overlap larger than a cell")
        << QSize(4, 1) << noTile << 150 << QSize(400, 100) << qint64(1) << QRect(0, 0, 350, 100);
    // The expected rect is the whole 10 × 10 picture although the cell's edges plus or minus this
    // overlap lie outside the int range.
    QTest::newRow("overlap far larger than the picture")
        << QSize(2, 1) << noTile << 2147483647 << QSize(10, 10) << qint64(1) << QRect(0, 0, 10, 10);
    // The 200 px last tile at 800 grows 32 px left to 768 and is held at the right edge (232 px);
    // being in the top row, it grows only downward, to 432 px.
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

    // Counts alone decide the number: 3 × 2 gives 6 on this picture.
    QTest::newRow("rows × columns") << QSize(3, 2) << QSize() << QSize(10, 10) << qint64(6);
    QTest::newRow("tiles that fit") << QSize(-1, -1) << QSize(5, 5) << QSize(10, 10) << qint64(4);
    // 4 × 3 tiles on 10 × 10 need 3 columns (4, 4, 2) and 4 rows (3, 3, 3, 1): 12 pieces, counting
    // the partial ones.
    QTest::newRow("tiles with a remainder")
        << QSize(-1, -1) << QSize(4, 3) << QSize(10, 10) << qint64(12);
    // 182 × 182 counts on a 10 × 10 picture still count as 33,124, whereas pieceRect refuses a
    // grid finer than the picture.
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

    // counts is columns × rows, so a height of 0 means no rows and a width of 0 means no columns.
    QTest::newRow("no rows") << QSize(3, 0) << QSize() << 0 << qint64(0);
    QTest::newRow("no columns") << QSize(0, 3) << QSize() << 0 << qint64(0);
    QTest::newRow("tile of no width") << QSize(-1, -1) << QSize(0, 5) << 0 << qint64(0);
    QTest::newRow("negative overlap") << QSize(2, 2) << QSize() << -1 << qint64(0);
    QTest::newRow("index below the grid") << QSize(2, 2) << QSize() << 0 << qint64(-1);
    QTest::newRow("index past the grid") << QSize(2, 2) << QSize() << 0 << qint64(4);
    // 5 px tiles on the 10 × 10 picture used below make 4 pieces, so index 4 is one past the last.
    QTest::newRow("index past the tiles") << QSize(-1, -1) << QSize(5, 5) << 0 << qint64(4);
    // 20 columns on a 10 px wide picture would need cells narrower than a pixel.
    QTest::newRow("finer than the picture") << QSize(20, 1) << QSize() << 0 << qint64(0);
}

void PieceGridTest::refused()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(qint64, index);
    // Each grid is asked for one piece of a 10 × 10 picture; the call must throw, and reaching
    // QFAIL means it returned.
    try {
        gridOf(counts, tile, overlap).pieceRect(index, QSize(10, 10));
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        // Only the error's number is checked, not its message.
        QCOMPARE(error.number(), int(InvalidPropertyValue));
    }
}

// Every edge on grids that divide the picture evenly, unevenly, are larger than it, or one
// pixel wide; spread as ImageMagick's -crop C×R@ cuts (its sizes checked by hand with
// convert -crop 3x3@ and the like); sprite sheets with margin and spacing.
void PieceGridTest::edges_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");

    const QSize noTile;
    const QSize tiles(-1, -1);
    const QSize three(3, 3);
    // 9 × 6 in 3 × 3 divides into 3 × 2 cells with nothing over.
    QTest::newRow("drop, divisible")
        << three << noTile << GridEdge::Drop << 0 << 0 << QSize(9, 6) << "0+3 3+3 6+3"
        << "0+2 2+2 4+2";
    // 10 × 7 still gives 3 × 2 cells; the 10th column and the 7th row of pixels lie in no piece.
    QTest::newRow("drop, remainder left out")
        << three << noTile << GridEdge::Drop << 0 << 0 << QSize(10, 7) << "0+3 3+3 6+3"
        << "0+2 2+2 4+2";
    // The expected spread boundaries are i × side ÷ count rounded to the nearest pixel: 10 / 3
    // puts them at 3.33 and 6.67, so at 3 and 7, giving widths 3, 4, 3; rows work the same, 7 / 3
    // giving 2 and 5.
    QTest::newRow("spread 10 x 7 in 3 x 3")
        << three << noTile << GridEdge::Spread << 0 << 0 << QSize(10, 7) << "0+3 3+4 7+3"
        << "0+2 2+3 5+2";
    // Halves round up: 11 / 4 puts the boundaries at 2.75, 5.5 and 8.25, so at 3, 6 and 8, giving
    // widths 3, 3, 2, 3.
    QTest::newRow("spread 11 x 1 in 4 x 1")
        << QSize(4, 1) << noTile << GridEdge::Spread << 0 << 0 << QSize(11, 1) << "0+3 3+3 6+2 8+3"
        << "0+1";
    QTest::newRow("spread 100 x 100 in 7 x 3")
        << QSize(7, 3) << noTile << GridEdge::Spread << 0 << 0 << QSize(100, 100)
        << "0+14 14+15 29+14 43+14 57+14 71+15 86+14"
        << "0+33 33+34 67+33";
    // 5 in 4 rounds 1.25, 2.5 and 3.75 to 1, 3 and 4, so one cell takes two pixels and every cell
    // still gets at least one.
    QTest::newRow("spread 5 x 5 in 4 x 4")
        << QSize(4, 4) << noTile << GridEdge::Spread << 0 << 0 << QSize(5, 5) << "0+1 1+2 3+1 4+1"
        << "0+1 1+2 3+1 4+1";
    QTest::newRow("spread 1000 x 502 in 3 x 2") << QSize(3, 2) << noTile << GridEdge::Spread << 0
                                                << 0 << QSize(1000, 502) << "0+333 333+334 667+333"
                                                << "0+251 251+251";
    // 5 rows in 2 round 2.5 up to 3, so the first row is the taller.
    QTest::newRow("spread, one pixel wide")
        << QSize(1, 2) << noTile << GridEdge::Spread << 0 << 0 << QSize(1, 5) << "0+1"
        << "0+3 3+2";
    // Keep leaves the cells at 3 × 2 and gives the leftover pixel to the last column and the last
    // row.
    QTest::newRow("keep") << three << noTile << GridEdge::Keep << 0 << 0 << QSize(10, 7)
                          << "0+3 3+3 6+4"
                          << "0+2 2+2 4+3";
    // Pad rounds the cells up to 4 × 3, so the last column runs to 12 and the last row to 9, past
    // the 10 × 7 picture.
    QTest::newRow("pad") << three << noTile << GridEdge::Pad << 0 << 0 << QSize(10, 7)
                         << "0+4 4+4 8+4"
                         << "0+3 3+3 6+3";
    QTest::newRow("pad, divisible")
        << three << noTile << GridEdge::Pad << 0 << 0 << QSize(9, 6) << "0+3 3+3 6+3"
        << "0+2 2+2 4+2";
    // 11 × 8 has 2 px over each way after 3 × 2 cells; centring moves the grid 1 px in from the
    // left and from the top.
    QTest::newRow("centre") << three << noTile << GridEdge::Centre << 0 << 0 << QSize(11, 8)
                            << "1+3 4+3 7+3"
                            << "1+2 3+2 5+2";
    // Two 1 px margins and two 2 px spacings leave 14 px across, spread as 5, 4, 5 and placed at
    // 1, 1 + 5 + 2 = 8 and 8 + 4 + 2 = 14; down, 10 − 2 leaves 8 px.
    QTest::newRow("spread with margin and spacing")
        << QSize(3, 1) << noTile << GridEdge::Spread << 1 << 2 << QSize(20, 10) << "1+5 8+4 14+5"
        << "1+8";

    const QSize tile(400, 400);
    const QSize picture(1000, 500);
    // 1000 × 500 in 400 px tiles: Keep adds a 200 px column and a 100 px row.
    QTest::newRow("tiles, keep") << tiles << tile << GridEdge::Keep << 0 << 0 << picture
                                 << "0+400 400+400 800+200"
                                 << "0+400 400+100";
    // Pad makes those edge tiles full size, reaching 1200 × 800.
    QTest::newRow("tiles, pad") << tiles << tile << GridEdge::Pad << 0 << 0 << picture
                                << "0+400 400+400 800+400"
                                << "0+400 400+400";
    // Drop keeps only the two whole columns and the one whole row.
    QTest::newRow("tiles, drop") << tiles << tile << GridEdge::Drop << 0 << 0 << picture
                                 << "0+400 400+400"
                                 << "0+400";
    // Centre keeps the whole tiles and splits the leftover 200 px across and 100 px down equally:
    // offsets of 100 and 50.
    QTest::newRow("tiles, centre")
        << tiles << tile << GridEdge::Centre << 0 << 0 << picture << "100+400 500+400"
        << "50+400";
    QTest::newRow("tiles, divisible, pad")
        << tiles << tile << GridEdge::Pad << 0 << 0 << QSize(800, 400) << "0+400 400+400"
        << "0+400";
    // Even a picture smaller than one tile gives one padded tile.
    QTest::newRow("tile larger than the picture, pad")
        << tiles << tile << GridEdge::Pad << 0 << 0 << QSize(300, 200) << "0+400"
        << "0+400";
    // With no whole tile to keep, both strings are empty and the grid has no pieces.
    QTest::newRow("tile larger than the picture, drop")
        << tiles << tile << GridEdge::Drop << 0 << 0 << QSize(300, 200) << ""
        << "";
    QTest::newRow("tiles on a picture one pixel wide")
        << tiles << QSize(2, 2) << GridEdge::Keep << 0 << 0 << QSize(1, 5) << "0+1"
        << "0+2 2+2 4+1";

    const QSize sprite(16, 16);
    const QSize sheet(100, 50);
    // Sprites of 16 px with 1 px between them step by 17: the 96 px inside two 2 px margins holds
    // five across (2 to 86), and the 46 px down holds two (2 to 35).
    QTest::newRow("sprite sheet, drop")
        << tiles << sprite << GridEdge::Drop << 2 << 1 << sheet << "2+16 19+16 36+16 53+16 70+16"
        << "2+16 19+16";
    // Keep adds the partial sprites that end at the far margin: 87 to 98 is 11 px, 36 to 48 is 12
    // px.
    QTest::newRow("sprite sheet, keep") << tiles << sprite << GridEdge::Keep << 2 << 1 << sheet
                                        << "2+16 19+16 36+16 53+16 70+16 87+11"
                                        << "2+16 19+16 36+12";
    // Five sprites and four spacings take 84 of 96 px, so 6 px go before them: 2 + 6 = 8; down,
    // the 13 px over round down to the same offset of 6.
    QTest::newRow("sprite sheet, centre")
        << tiles << sprite << GridEdge::Centre << 2 << 1 << sheet << "8+16 25+16 42+16 59+16 76+16"
        << "8+16 25+16";
    // Margins of 60 px on each side exceed the 100 × 50 sheet, leaving no piece.
    QTest::newRow("margin larger than the sheet")
        << tiles << sprite << GridEdge::Keep << 60 << 0 << sheet << ""
        << "";
}

// The pieces of the first row and column lie where the table says, and every other piece
// where its column and row cross.
void PieceGridTest::edges()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(GridEdge, edge);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(QSize, picture);
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    // Margin and spacing are set after the edge, on a grid without overlap.
    const PieceGrid grid =
        gridOf(counts, tile, 0).withEdge(edge).withMarginAndSpacing(margin, spacing);
    QCOMPARE(stretches(grid, picture, Qt::Horizontal), columns);
    QCOMPARE(stretches(grid, picture, Qt::Vertical), rows);
    // Pieces are numbered row by row, so index % across is the column and index − index % across
    // is the first piece of the same row.
    const int across = grid.columnsIn(picture);
    for (qint64 index = 0; index < grid.pieceCount(picture); ++index) {
        const QRect piece = grid.pieceRect(index, picture);
        QCOMPARE(piece.x(), grid.pieceRect(index % across, picture).x());
        QCOMPARE(piece.y(), grid.pieceRect(index - index % across, picture).y());
        // A piece's size is its column's width by its row's height, so the unequal cells of the
        // Spread and Keep edges line up across the whole grid.
        QCOMPARE(piece.size(), QSize(grid.pieceRect(index % across, picture).width(),
                                     grid.pieceRect(index - index % across, picture).height()));
        // pixelRect is the piece cut down to the frame inside the margin: the padded piece at (8,
        // 0) of 4 × 3 on the 10 × 7 picture gives 2 × 3.
        QCOMPARE(grid.pixelRect(index, picture),
                 piece.intersected(QRect(margin, margin, picture.width() - 2 * margin,
                                         picture.height() - 2 * margin)));
    }
}

// Padded pieces grown by an overlap stay within the padded grid; the part in the picture is
// what is cut, the rest background.
void PieceGridTest::paddedPieces_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QRect>("piece");
    QTest::addColumn<QRect>("pixels");

    const QSize noTile;
    // Pad makes 3 × 3 cells of 4 × 3 px, a 12 × 9 grid: piece 2 spans 8–12, grows 1 px left to 7
    // and is held at 12 (5 px), and grows 1 px down to 4; in the picture only 7–10 across remains.
    QTest::newRow("top right, overlap") << QSize(3, 3) << noTile << 1 << QSize(10, 7) << qint64(2)
                                        << QRect(7, 0, 5, 4) << QRect(7, 0, 3, 4);
    // Piece 8 spans rows 6–9, grows up to 5 and is held at 9, 4 px tall; only rows 5 and 6 lie in
    // the 7-row picture.
    QTest::newRow("bottom right, overlap") << QSize(3, 3) << noTile << 1 << QSize(10, 7)
                                           << qint64(8) << QRect(7, 5, 5, 4) << QRect(7, 5, 3, 2);
    // 9 px in 4 padded cells gives cells of 3 px; the fourth starts at 9, wholly outside the
    // picture, so its pixel part is empty but keeps that position.
    QTest::newRow("cell wholly beyond the picture")
        << QSize(4, 1) << noTile << 0 << QSize(9, 1) << qint64(3) << QRect(9, 0, 3, 1)
        << QRect(9, 0, 0, 0);
    // A padded tile keeps its full size, with the whole picture as its pixel part.
    QTest::newRow("tile larger than the picture")
        << QSize(-1, -1) << QSize(400, 300) << 0 << QSize(100, 50) << qint64(0)
        << QRect(0, 0, 400, 300) << QRect(0, 0, 100, 50);
}

void PieceGridTest::paddedPieces()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(QSize, picture);
    QFETCH(qint64, index);
    QFETCH(QRect, piece);
    QFETCH(QRect, pixels);
    // Every row of this table uses the Pad edge.
    const PieceGrid grid = gridOf(counts, tile, overlap).withEdge(GridEdge::Pad);
    QCOMPARE(grid.pieceRect(index, picture), piece);
    QCOMPARE(grid.pixelRect(index, picture), pixels);
}

void PieceGridTest::edgeSettingsRefused_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QSize>("picture");

    const QSize tiles(-1, -1);
    const QSize tile(5, 5);
    const QSize noTile;
    // Spread divides only a grid of rows × columns, so spreading tiles is refused.
    QTest::newRow("spread tiles") << tiles << tile << GridEdge::Spread << 0 << 0 << QSize(10, 10);
    QTest::newRow("negative margin")
        << QSize(2, 2) << noTile << GridEdge::Drop << -1 << 0 << QSize(10, 10);
    QTest::newRow("negative spacing")
        << QSize(2, 2) << noTile << GridEdge::Drop << 0 << -1 << QSize(10, 10);
    // 5 spread columns on a 3 px picture would leave some pieces without a pixel.
    QTest::newRow("spread finer than the picture")
        << QSize(5, 1) << noTile << GridEdge::Spread << 0 << 0 << QSize(3, 1);
    QTest::newRow("pad finer than the picture")
        << QSize(5, 1) << noTile << GridEdge::Pad << 0 << 0 << QSize(3, 1);
    // Two 5 px spacings take 10 of the 12 px, leaving 2 px for 3 columns.
    QTest::newRow("spacings wider than the picture")
        << QSize(3, 1) << noTile << GridEdge::Keep << 0 << 5 << QSize(12, 1);
    QTest::newRow("padded tile past the int range")
        << tiles << QSize(2000000000, 5) << GridEdge::Pad << 0 << 0 << QSize(10, 10);
}

void PieceGridTest::edgeSettingsRefused()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(GridEdge, edge);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(QSize, picture);
    // The whole chain is inside the try, so the refusal may come from withEdge, from
    // withMarginAndSpacing or from pieceRect.
    try {
        gridOf(counts, tile, 0)
            .withEdge(edge)
            .withMarginAndSpacing(margin, spacing)
            .pieceRect(0, picture);
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPropertyValue));
    }
}

void PieceGridTest::withCounts_keepsTheSettings_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<GridEdge>("kept");

    // A grid of rows × columns keeps its Spread edge through withCounts.
    QTest::newRow("rows × columns keep their edge")
        << QSize(2, 2) << GridEdge::Spread << GridEdge::Spread;
    // A tiled grid's Pad edge is not kept: the result has the Drop edge.
    QTest::newRow("tiles give way to the default")
        << QSize(-1, -1) << GridEdge::Pad << GridEdge::Drop;
}

// New counts keep the overlap, margin and spacing, and the edge of a rows × columns grid.
void PieceGridTest::withCounts_keepsTheSettings()
{
    QFETCH(QSize, counts);
    QFETCH(GridEdge, edge);
    QFETCH(GridEdge, kept);
    const PieceGrid grid =
        gridOf(counts, QSize(5, 5), 3).withEdge(edge).withMarginAndSpacing(2, 1).withCounts(4, 5);
    // After withCounts the grid is not tiled, whichever kind it was before.
    QCOMPARE(grid.isTiled(), false);
    // withCounts takes the rows first and the columns second, as the next two checks show.
    QCOMPARE(grid.rows(), 4);
    QCOMPARE(grid.columns(), 5);
    QCOMPARE(grid.overlap(), 3);
    QCOMPARE(grid.margin(), 2);
    QCOMPARE(grid.spacing(), 1);
    QCOMPARE(grid.edge(), kept);
}

// Whether no piece of the grid fits within a side (a JPEG file's 65,500 px), which the
// header's size alone tells: a piece's width goes with its column, its height with its row.
void PieceGridTest::everyPieceExceeds_data()
{
    QTest::addColumn<QSize>("counts"); // columns × rows; invalid: tiles
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("exceeds"); // with a side of 100
    // A single piece is the whole picture, so 101 px across exceeds the side of 100.
    QTest::newRow("one piece wider") << QSize(1, 1) << QSize() << 0 << QSize(101, 5) << true;
    QTest::newRow("one piece taller") << QSize(1, 1) << QSize() << 0 << QSize(5, 101) << true;
    // The limit is inclusive: 100 × 100 fits.
    QTest::newRow("one piece just fits") << QSize(1, 1) << QSize() << 0 << QSize(100, 100) << false;
    // Two columns of 100 px each fit.
    QTest::newRow("two columns fit") << QSize(2, 1) << QSize() << 0 << QSize(200, 5) << false;
    // A single column keeps each row 150 px wide however many rows there are, so every piece
    // exceeds.
    QTest::newRow("two rows, each too wide")
        << QSize(1, 2) << QSize() << 0 << QSize(150, 40) << true;
    // A 10 px overlap turns both 100 px cells into 110 px pieces (0–110 and 90–200).
    QTest::newRow("overlap grows them past the side")
        << QSize(2, 1) << QSize() << 10 << QSize(200, 5) << true;
    // 300 px in 120 px tiles ends with a 60 px column, so not every piece exceeds.
    QTest::newRow("tiles, the last column fits")
        << QSize() << QSize(120, 10) << 0 << QSize(300, 10) << false;
    // 300 px in tiles 150 px tall gives two rows, both over 100.
    QTest::newRow("tiles, every one too tall")
        << QSize() << QSize(10, 150) << 0 << QSize(50, 300) << true;
    // 300 rows on a picture 20 px tall give false rather than an error, though the 150 px width
    // alone would exceed.
    QTest::newRow("grid finer than the picture")
        << QSize(1, 300) << QSize() << 0 << QSize(150, 20) << false;
}

void PieceGridTest::everyPieceExceeds()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(QSize, picture);
    QFETCH(bool, exceeds);
    // The side tested against is 100 px in every row.
    QCOMPARE(gridOf(counts, tile, overlap).everyPieceExceeds(100, picture), exceeds);
}

QTEST_GUILESS_MAIN(PieceGridTest)
#include "tst_piecegrid.moc"
