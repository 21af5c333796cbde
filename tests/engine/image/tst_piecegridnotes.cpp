/*
 * Tests the one-line messages built from a grid and a picture: leftOutNote for pixels that no
 * piece covers, paddingNote for pieces that reach past the picture, largestPiece, overlapExcess
 * and overlapWarning for an overlap out of proportion, and gridEdgeNamed and gridEdgeName for the
 * names of edges. An empty string stands for no note. Grids come from a local gridOf that adds an
 * edge, margin and spacing to the three-argument support helper.
 */
#include "engine/image/piecegridnotes.h"
#include "tests/support/piecegrids.h"

#include <QTest>

using namespace pantilo;

// Both enums become data columns in the tables below.
Q_DECLARE_METATYPE(GridEdge)
Q_DECLARE_METATYPE(OverlapExcess)

// The one-line notes on a grid: the pixels it leaves out and where, the padding it adds,
// an overlap out of proportion to the cells or the picture.
class PieceGridNotesTest : public QObject {
    Q_OBJECT

private slots:
    void notes_data();
    void notes();
    void overlap_data();
    void overlap();
    void edgeNames_data();
    void edgeNames();
};

namespace {

// Builds the grid as the other tests do, then sets the edge and then the margin and spacing;
// overlap comes last here but is passed to ::gridOf.
PieceGrid gridOf(const QSize& counts, const QSize& tile, GridEdge edge, int margin, int spacing,
                 int overlap)
{
    return ::gridOf(counts, tile, overlap).withEdge(edge).withMarginAndSpacing(margin, spacing);
}

} // namespace

void PieceGridNotesTest::notes_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("leftOut");
    QTest::addColumn<QString>("padding");

    const QSize noTile;
    const QSize tiles(-1, -1);
    // 3 columns and 4 rows on 1001 × 502: 1001 = 3 × 333 + 2 and 502 = 4 × 125 + 2, so 2 px are
    // left at the right and 2 at the bottom.
    QTest::newRow("drop") << QSize(3, 4) << noTile << GridEdge::Drop << 0 << 0 << 0
                          << QSize(1001, 502)
                          << "The grid leaves out 2 columns and 2 rows of pixels of the 1001 × "
                             "502 px picture (2 px at the right; 2 px at the bottom)."
                          << "";
    // 10 = 3 × 3 + 1 leaves one column, and 6 px divide into one row, so the note names only
    // columns, in the singular.
    QTest::newRow("drop, one row")
        << QSize(3, 1) << noTile << GridEdge::Drop << 0 << 0 << 0 << QSize(10, 6)
        << "The grid leaves out 1 column of pixels of the 10 × 6 px "
           "picture (1 px at the right)."
        << "";
    // A 1 px overlap lets the last piece reach the 10th column, so nothing is left out and the
    // note is empty.
    QTest::newRow("drop, the overlap takes the rest")
        << QSize(3, 1) << noTile << GridEdge::Drop << 0 << 0 << 1 << QSize(10, 6) << ""
        << "";
    // Keep and Spread cover every pixel, so neither note has text.
    QTest::newRow("keep") << QSize(3, 4) << noTile << GridEdge::Keep << 0 << 0 << 0
                          << QSize(1001, 502) << ""
                          << "";
    QTest::newRow("spread") << QSize(3, 4) << noTile << GridEdge::Spread << 0 << 0 << 0
                            << QSize(1001, 502) << ""
                            << "";
    // Centring 3 × 2 cells on 11 × 8 leaves 1 px on each side, both ways.
    QTest::newRow("centre") << QSize(3, 3) << noTile << GridEdge::Centre << 0 << 0 << 0
                            << QSize(11, 8)
                            << "The grid leaves out 2 columns and 2 rows of pixels of the 11 × 8 "
                               "px picture (1 px at the left and 1 px at the right; 1 px at the "
                               "top and 1 px at the bottom)."
                            << "";
    // Five 16 px sprites at a 17 px step end at 86, leaving the 2 px margin, 14 px on the right
    // and four 1 px gaps, 20 px in all; down, two rows end at 35, so 2 + 15 + 1 = 18.
    QTest::newRow("sprite sheet")
        << tiles << QSize(16, 16) << GridEdge::Drop << 2 << 1 << 0 << QSize(100, 50)
        << "The grid leaves out 20 columns and 18 rows of pixels of the 100 × 50 px picture (2 "
           "px at the left and 14 px at the right, 4 px between the columns; 2 px at the top "
           "and 15 px at the bottom, 1 px between the rows)."
        << "";
    // Pad cells of 4 × 3 make a 12 × 9 grid, 2 px beyond 10 × 7 each way.
    QTest::newRow("pad") << QSize(3, 3) << noTile << GridEdge::Pad << 0 << 0 << 0 << QSize(10, 7)
                         << ""
                         << "The pieces reach 2 px past the right edge and 2 px past the bottom "
                            "edge; the background fills them.";
    // Three 400 px columns reach 1200, 200 px past 1000, while two 250 px rows fill the 500 px
    // exactly, so only the right edge is named.
    QTest::newRow("padded tiles, one way")
        << tiles << QSize(400, 250) << GridEdge::Pad << 0 << 0 << 0 << QSize(1000, 500) << ""
        << "The pieces reach 200 px past the right edge; the "
           "background fills them.";
    // Drop with a tile larger than the picture has no pieces, and that gets its own sentence in
    // place of a count of pixels.
    QTest::newRow("no whole tile")
        << tiles << QSize(400, 400) << GridEdge::Drop << 0 << 0 << 0 << QSize(300, 200)
        << "No whole piece of 400 × 400 px fits in the 300 × 200 px picture."
        << "";
    // 5 columns cannot be cut from 3 px, and the note says so instead of counting pixels.
    QTest::newRow("finer than the picture")
        << QSize(5, 1) << noTile << GridEdge::Spread << 0 << 0 << 0 << QSize(3, 2)
        << "1 × 5 pieces do not fit in the 3 × 2 px picture."
        << "";
}

void PieceGridNotesTest::notes()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(GridEdge, edge);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(int, overlap);
    QFETCH(QSize, picture);
    QFETCH(QString, leftOut);
    QFETCH(QString, padding);
    const PieceGrid grid = gridOf(counts, tile, edge, margin, spacing, overlap);
    QCOMPARE(leftOutNote(grid, picture), leftOut);
    QCOMPARE(paddingNote(grid, picture), padding);
}

void PieceGridNotesTest::overlap_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("largest");
    QTest::addColumn<OverlapExcess>("excess");
    QTest::addColumn<QString>("warning");

    // A 4 × 1 grid on this strip has cells of 100 × 100.
    const QSize strip(400, 100);
    QTest::newRow("none") << QSize(4, 1) << GridEdge::Drop << 0 << strip << QSize(100, 100)
                          << OverlapExcess::None << "";
    // A middle cell grown by 50 px on each side is 200 px, exactly twice the cell, which is not
    // yet an excess.
    QTest::newRow("twice the cell, not more") << QSize(4, 1) << GridEdge::Drop << 50 << strip
                                              << QSize(200, 100) << OverlapExcess::None << "";
    // 150 px takes cell 1 from 100–200 to 0–350 once it is held at the left edge: 350 px, over
    // twice 100.
    QTest::newRow("more than twice the cell")
        << QSize(4, 1) << GridEdge::Drop << 150 << strip << QSize(350, 100)
        << OverlapExcess::OverTwiceTheCell
        << "The overlap of 150 px makes pieces of up to 350 × 100 px, more than twice the 100 × "
           "100 px cell.";
    // Spread columns are 3, 4 and 3 px; the 4 px middle one, grown by 1 px on each side, is the
    // largest at 6 px.
    QTest::newRow("a spread piece one pixel wider")
        << QSize(3, 1) << GridEdge::Spread << 1 << QSize(10, 1) << QSize(6, 1)
        << OverlapExcess::None << "";
    // Each 500 px cell grown by 500 spans all 1000 px across while the single row already spans
    // the height, and the warning calls this as wide as the picture.
    QTest::newRow("as wide as the picture")
        << QSize(2, 1) << GridEdge::Drop << 500 << QSize(1000, 500) << QSize(1000, 500)
        << OverlapExcess::WholePicture
        << "The overlap of 500 px makes pieces of up to 1000 × 500 px, as wide as the 1000 × 500 "
           "px picture.";
    // With two rows as well, pieces span the picture both ways, and the warning says as large.
    QTest::newRow("as large as the picture")
        << QSize(2, 2) << GridEdge::Drop << 600 << QSize(1000, 500) << QSize(1000, 500)
        << OverlapExcess::WholePicture
        << "The overlap of 600 px makes pieces of up to 1000 × 500 px, as large as the 1000 × "
           "500 px picture.";
    // Padded rows of 3 px make a grid 6 px tall; a row grown by 3 fills it, so the largest piece
    // is 4 × 6, taller than the 5 px picture, and the warning says as high.
    QTest::newRow("padded pieces reach past the picture")
        << QSize(1, 2) << GridEdge::Pad << 3 << QSize(4, 5) << QSize(4, 6)
        << OverlapExcess::WholePicture
        << "The overlap of 3 px makes pieces of up to 4 × 6 px, as high as the 4 × 5 px picture.";
}

void PieceGridNotesTest::overlap()
{
    QFETCH(QSize, counts);
    QFETCH(GridEdge, edge);
    QFETCH(int, overlap);
    QFETCH(QSize, picture);
    QFETCH(QSize, largest);
    QFETCH(OverlapExcess, excess);
    QFETCH(QString, warning);
    // These grids have no tile, margin or spacing; only the counts, edge and overlap vary.
    const PieceGrid grid = gridOf(counts, QSize(), edge, 0, 0, overlap);
    QCOMPARE(largestPiece(grid, picture), largest);
    QCOMPARE(overlapExcess(grid, picture), excess);
    QCOMPARE(overlapWarning(grid, picture), warning);
}

void PieceGridNotesTest::edgeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("edge"); // -1: no edge of that name
    QTest::addColumn<QString>("written");

    QTest::newRow("drop") << "drop" << int(GridEdge::Drop) << "drop";
    // Names match whatever their case, but an edge is always written in lower case.
    QTest::newRow("spread") << "Spread" << int(GridEdge::Spread) << "spread";
    QTest::newRow("keep") << "KEEP" << int(GridEdge::Keep) << "keep";
    QTest::newRow("pad") << "pad" << int(GridEdge::Pad) << "pad";
    QTest::newRow("centre") << "centre" << int(GridEdge::Centre) << "centre";
    // Both spellings name the Centre edge, which is written as centre.
    QTest::newRow("center") << "center" << int(GridEdge::Centre) << "centre";
    // Unknown and empty names give no edge, marked -1 in the table.
    QTest::newRow("unknown") << "crop" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
}

// Each name gives its edge, and the edge is written by its first name.
void PieceGridNotesTest::edgeNames()
{
    QFETCH(QString, name);
    QFETCH(int, edge);
    QFETCH(QString, written);
    const std::optional<GridEdge> named = gridEdgeNamed(name);
    // An empty optional is compared as -1.
    QCOMPARE(named ? int(*named) : -1, edge);
    // The written name is checked only for names that give an edge.
    if (named)
        QCOMPARE(gridEdgeName(*named), written);
}

QTEST_GUILESS_MAIN(PieceGridNotesTest)
#include "tst_piecegridnotes.moc"
