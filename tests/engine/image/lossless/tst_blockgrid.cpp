/*
 * Tests BlockGrid, which cuts the shown picture into pieces, each carrying its shown rectangle and
 * the matching stored rectangle under orientations 1 to 8. Fixed rows pin exact rectangles for
 * block rounding, partial edge blocks, turns, tiles and overlap. The sweep over three block shapes
 * and every orientation checks that pieces cover the picture once, map back as storedOfShown and
 * BlockLayout::storedRect do, and start on stored block lines. It also checks that column and row
 * sizes differ by at most one block. The refused rows expect grids finer than the blocks allow to
 * throw.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/lossless/blockgrid.h"
#include "tests/support/piecegrids.h"

#include <QTest>

#include <algorithm>

using namespace pantilo;

namespace {

// A table's grid: rows × columns when counts is valid (columns × rows), tiles otherwise.
struct GridSpec {
    // Width holds the columns and height the rows; it stays invalid for tile grids.
    QSize counts;
    QSize tile;
    int overlap = 0;
    PieceGrid grid() const { return gridOf(counts, tile, overlap); }
};

GridSpec cells(int rows, int columns, int overlap = 0)
{
    // Rows and columns are swapped into QSize's width-first order.
    return {QSize(columns, rows), QSize(), overlap};
}

GridSpec tiles(int width, int height)
{
    // The invalid counts make grid() build a grid of tiles instead.
    return {QSize(), QSize(width, height), 0};
}

BlockLayout layoutOf(QSize stored, int block, int orientation = 1, int blockHeight = 0)
{
    // A block height of 0 means a square block; layoutOf({64, 24}, 16, 6, 8) gives 16 × 8 blocks.
    return {stored, QSize(block, blockHeight ? blockHeight : block), orientation};
}

// Where a rectangle of the shown picture lies in the stored one, corner by corner.
QRect storedOfShown(const QRect& shown, const QSize& stored, int orientation)
{
    const int w = stored.width() - 1;
    const int h = stored.height() - 1;
    // Maps one shown pixel to its stored pixel. Orientations 5 to 8 swap the axes, so for 6 on a
    // 100 × 40 stored picture (h = 39), shown (24, 0) maps to stored (0, 15).
    const auto map = [&](int x, int y) {
        switch (orientation) {
        case 2:
            return QPoint(w - x, y);
        case 3:
            return QPoint(w - x, h - y);
        case 4:
            return QPoint(x, h - y);
        case 5:
            return QPoint(y, x);
        case 6:
            return QPoint(y, h - x);
        case 7:
            return QPoint(w - y, h - x);
        case 8:
            return QPoint(w - y, x);
        default:
            return QPoint(x, y);
        }
    };
    // Flips and transposes send rectangles to rectangles, so two opposite corners are enough,
    // reordered with min and max.
    const QPoint a = map(shown.left(), shown.top());
    const QPoint b = map(shown.right(), shown.bottom());
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                 QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

} // namespace

Q_DECLARE_METATYPE(BlockLayout)
Q_DECLARE_METATYPE(GridSpec)

class BlockGridTest : public QObject {
    Q_OBJECT

private slots:
    void piece_data();
    void piece();
    void tilesThePicture_data();
    void tilesThePicture();
    void refused_data();
    void refused();
};

void BlockGridTest::piece_data()
{
    QTest::addColumn<BlockLayout>("layout");
    QTest::addColumn<GridSpec>("grid");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QRect>("shown");
    QTest::addColumn<QRect>("stored");

    const GridSpec threeColumns = cells(1, 3);
    const GridSpec twoByTwo = cells(2, 2);
    // 4000 px is 250 blocks; the thirds fall at 83.3 and 166.7 blocks, round to 83 and 167, and
    // give column 1 the span 1328..2672.
    QTest::newRow("lines on the nearest block lines")
        << layoutOf({4000, 3000}, 16) << threeColumns << qint64(1) << QRect(1328, 0, 1344, 3000)
        << QRect(1328, 0, 1344, 3000);
    // 1000 px is 62.5 blocks; the cuts round to 21 and 42 blocks (336, 672), so the last column
    // spans 672..1000 with the 8-px partial block.
    QTest::newRow("last column takes the partial block")
        << layoutOf({1000, 500}, 16) << threeColumns << qint64(2) << QRect(672, 0, 328, 500)
        << QRect(672, 0, 328, 500);
    QTest::newRow("one block a column, the last partial")
        << layoutOf({33, 8}, 16) << threeColumns << qint64(2) << QRect(32, 0, 1, 8)
        << QRect(32, 0, 1, 8);
    // Turned half way round, the stored 8-px partial blocks at the right and bottom become the
    // shown top-left, so piece 0 is 24 px square and starts at 16 in the stored picture.
    QTest::newRow("orientation 3: the partial blocks come first as shown")
        << layoutOf({40, 40}, 16, 3) << twoByTwo << qint64(0) << QRect(0, 0, 24, 24)
        << QRect(16, 16, 24, 24);
    // Shown corners (24, 0) and (39, 47) map to stored (0, 15) and (47, 0), which gives the stored
    // rectangle 0..47 × 0..15.
    QTest::newRow("orientation 6, top right") << layoutOf({100, 40}, 16, 6) << twoByTwo << qint64(1)
                                              << QRect(24, 0, 16, 48) << QRect(0, 0, 48, 16);
    QTest::newRow("orientation 6, bottom left")
        << layoutOf({100, 40}, 16, 6) << twoByTwo << qint64(2) << QRect(0, 48, 24, 52)
        << QRect(48, 16, 52, 24);
    // Orientation 8 sends shown (0, 0) to stored (99, 0) and (15, 51) to (48, 15), so the stored
    // piece starts on the block line at 48.
    QTest::newRow("orientation 8, top left") << layoutOf({100, 40}, 16, 8) << twoByTwo << qint64(0)
                                             << QRect(0, 0, 16, 52) << QRect(48, 0, 52, 16);
    // Turned, the 16 × 8 blocks stand 8 wide in the shown picture, so each of the three columns of
    // the 24-px-wide picture is one 8-px block.
    QTest::newRow("orientation 6 turns 16 x 8 blocks")
        << layoutOf({64, 24}, 16, 6, 8) << cells(1, 3) << qint64(0) << QRect(0, 0, 8, 64)
        << QRect(0, 16, 64, 8);
    QTest::newRow("tile of whole blocks")
        << layoutOf({1000, 500}, 16) << tiles(400, 400) << qint64(2) << QRect(800, 0, 200, 400)
        << QRect(800, 0, 200, 400);
    // A 100-px tile rounds to 6 whole blocks (96 px), so tile 1 starts at 96.
    QTest::newRow("tile rounded to whole blocks")
        << layoutOf({1000, 500}, 16) << tiles(100, 100) << qint64(1) << QRect(96, 0, 96, 96)
        << QRect(96, 0, 96, 96);
    // Ten pixels of overlap round up to one 16-px block, pulling column 1 back from 32 to 16; the
    // right side stops at the edge, 64.
    QTest::newRow("overlap rounded to a block, clipped at the edge")
        << layoutOf({64, 32}, 16) << cells(1, 2, 10) << qint64(1) << QRect(16, 0, 48, 32)
        << QRect(16, 0, 48, 32);
    // Seven pixels is under half a block and rounds to no overlap, leaving column 1 at 32..64.
    QTest::newRow("overlap under half a block is none")
        << layoutOf({64, 32}, 16) << cells(1, 2, 7) << qint64(1) << QRect(32, 0, 32, 32)
        << QRect(32, 0, 32, 32);
}

void BlockGridTest::piece()
{
    QFETCH(BlockLayout, layout);
    QFETCH(GridSpec, grid);
    QFETCH(qint64, index);
    QFETCH(QRect, shown);
    QFETCH(QRect, stored);

    const LosslessPiece piece = BlockGrid(grid.grid(), layout).piece(index);
    QCOMPARE(piece.shown, shown);
    QCOMPARE(piece.stored, stored);
}

// Every orientation of pictures whose sides are and are not whole blocks: the pieces cover
// the shown picture once, each is the shown rectangle turned back into the stored picture
// and starts on block lines there (as BlockLayout::storedRect turns it back too), and the cells
// of a row differ by at most one block.
void BlockGridTest::tilesThePicture_data()
{
    QTest::addColumn<BlockLayout>("layout");
    QTest::addColumn<GridSpec>("grid");

    const struct {
        const char* name;
        QSize stored;
        QSize block;
    } pictures[] = {{"4:2:0, odd sides", {203, 157}, {16, 16}},
                    {"4:2:2, whole blocks", {256, 128}, {16, 8}},
                    {"4:4:0, odd sides", {99, 131}, {8, 16}}};
    for (const auto& picture : pictures) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const BlockLayout layout{picture.stored, picture.block, orientation};
            QTest::addRow("%s, orientation %d, 3 x 4", picture.name, orientation)
                << layout << cells(3, 4);
            QTest::addRow("%s, orientation %d, tiles", picture.name, orientation)
                << layout << tiles(50, 70);
        }
    }
}

void BlockGridTest::tilesThePicture()
{
    QFETCH(BlockLayout, layout);
    QFETCH(GridSpec, grid);

    const BlockGrid blocks(grid.grid(), layout);
    const QSize shownSize = layout.shownSize();
    const QRect picture(QPoint(0, 0), shownSize);
    qint64 area = 0;
    QRegion covered;
    for (qint64 index = 0; index < blocks.pieceCount(); ++index) {
        const LosslessPiece piece = blocks.piece(index);
        QVERIFY(picture.contains(piece.shown));
        // The row index is the message, so a failure names the piece that overlaps an earlier one.
        QVERIFY2(!covered.intersects(piece.shown), qPrintable(QString::number(index)));
        covered += piece.shown;
        area += qint64(piece.shown.width()) * piece.shown.height();
        QCOMPARE(piece.stored, storedOfShown(piece.shown, layout.storedSize, layout.orientation));
        QCOMPARE(layout.storedRect(piece.shown), piece.stored); // as the join turns it back
        QCOMPARE(piece.stored.x() % layout.blockSize.width(), 0);
        QCOMPARE(piece.stored.y() % layout.blockSize.height(), 0);
    }
    // With no overlaps, equal total area means the pieces cover the whole shown picture.
    QCOMPARE(area, qint64(shownSize.width()) * shownSize.height());
    if (!grid.counts.isValid())
        return;
    // Counted in blocks begun, the partial block as one.
    const bool turned = layout.orientation >= 5;
    const int blockWidth = turned ? layout.blockSize.height() : layout.blockSize.width();
    const int blockHeight = turned ? layout.blockSize.width() : layout.blockSize.height();
    QVector<int> columnBlocks;
    for (int column = 0; column < blocks.columns(); ++column)
        columnBlocks.append((blocks.piece(column).shown.width() + blockWidth - 1) / blockWidth);
    QVector<int> rowBlocks;
    for (int row = 0; row < blocks.rows(); ++row)
        rowBlocks.append(
            (blocks.piece(qint64(row) * blocks.columns()).shown.height() + blockHeight - 1)
            / blockHeight);
    const auto spread = [](const QVector<int>& counts) {
        return *std::max_element(counts.begin(), counts.end())
               - *std::min_element(counts.begin(), counts.end());
    };
    QVERIFY(spread(columnBlocks) <= 1);
    QVERIFY(spread(rowBlocks) <= 1);
}

void BlockGridTest::refused_data()
{
    QTest::addColumn<BlockLayout>("layout");
    QTest::addColumn<GridSpec>("grid");

    // 100 px is 7 blocks begun (6.25), too few for 8 columns.
    QTest::newRow("more columns than blocks") << layoutOf({100, 40}, 16) << cells(1, 8);
    // Turned, the shown width is the stored 40 px, 3 blocks begun, too few for 4 columns.
    QTest::newRow("more columns than the turned picture has blocks")
        << layoutOf({100, 40}, 16, 6) << cells(1, 4);
    // A 7-px tile is under half a 16-px block and would round to no blocks at all.
    QTest::newRow("tile under half a block") << layoutOf({100, 40}, 16) << tiles(7, 100);
}

void BlockGridTest::refused()
{
    QFETCH(BlockLayout, layout);
    QFETCH(GridSpec, grid);

    try {
        // Building the grid must throw; getting past it fails the row.
        BlockGrid blocks(grid.grid(), layout);
        QFAIL("the grid was taken");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPropertyValue));
        // The message must name the block size the grid was measured against.
        QVERIFY2(error.description().contains(QStringLiteral("16 × 16 px")),
                 qPrintable(error.description()));
    }
}

QTEST_GUILESS_MAIN(BlockGridTest)
#include "tst_blockgrid.moc"
