/*
 * Data-driven Qt tests of the piece-naming rules. Each row parses a name template, builds an
 * EntryNaming or a numbering, and checks the exact name or refusal message that comes out.
 * parsedTemplate turns the text into a NameTemplate or ends the test binary, so only the refusal
 * test reads the QString alternative of NameTemplate::parse. Names are compared as native bytes
 * through nativePath, so bytes that are not UTF-8 must survive the trip through QString. The last
 * test asks clashIn whether an overlap makes names built from {x} and {y} repeat within a grid.
 */
#include "engine/platform/nativepath.h"
#include "engine/split/piecenames.h"

#include <QTest>

using namespace pantilo;

// Lets PieceOrder be stored in a QTest data column and read back with QFETCH; without it
// addColumn<PieceOrder> does not compile.
Q_DECLARE_METATYPE(pantilo::PieceOrder)

// Name templates: the names they give, the templates and numberings refused with a plain
// message, and the pieces an overlap would give one name.
class NameTemplateTest : public QObject {
    Q_OBJECT
private slots:
    void templateNames_data();
    void templateNames();
    void refusedTemplate_data();
    void refusedTemplate();
    void numbering_data();
    void numbering();
    void overlapMakesCoordinatesClash_data();
    void overlapMakesCoordinatesClash();
};

namespace {

// A refusal here means a broken test row, so qFatal stops the whole binary with the message
// instead of letting std::get throw on the wrong alternative.
NameTemplate parsedTemplate(const QString& text)
{
    auto parsed = NameTemplate::parse(text);
    if (auto* problem = std::get_if<QString>(&parsed))
        qFatal("refused: %s", qPrintable(*problem));
    return std::get<NameTemplate>(parsed);
}

} // namespace

// Pieces of a 1000 x 500 picture: rows x columns, or tiles of a side when tile is not 0.
void NameTemplateTest::templateNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("fileName"); // as the system gives it
    QTest::addColumn<int>("copy");
    QTest::addColumn<QSize>("rowsColumns");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<int>("start");
    QTest::addColumn<PieceOrder>("order");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    // QSize(2, 3) reaches PieceGrid as (2, 3), which the counts-of-the-grid row shows to be 2 rows
    // of 3 columns. On 1000 x 500 each cell is 333 x 250 once the division truncates.
    const QSize grid(2, 3);
    const PieceOrder rows = PieceOrder::Rows;
    // index is the piece's place in row-major order, counted from 0. The numbers in the name count
    // from start.
    QTest::newRow("default: today's names")
        << "{base}_{n:4}" << QByteArray("Holiday.JPG") << 1 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("Holiday_0001");
    QTest::newRow("base stops at the first dot")
        << "{base}-{n}" << QByteArray("my.beach.photo.png") << 1 << grid << 0 << 0 << 1 << rows << 1
        << QByteArray("my-2");
    QTest::newRow("name drops the last extension only")
        << "{name}-{n}" << QByteArray("my.beach.photo.png") << 1 << grid << 0 << 0 << 1 << rows << 1
        << QByteArray("my.beach.photo-2");
    QTest::newRow("a leading dot starts no extension")
        << "{name}-{base}-{n}" << QByteArray(".profile") << 1 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray(".profile--1");
    // Index 4 is row 1, column 1 counted from 0. With start 1 both fields give 2, padded to 2 and
    // 3 digits.
    QTest::newRow("row and column padded")
        << "{base}_r{row:2}c{col:3}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << rows << 4
        << QByteArray("a_r02c002");
    QTest::newRow("counts of the grid")
        << "{n}_of_{rows}x{cols}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << rows << 4
        << QByteArray("5_of_2x3");
    // Index 4 sits at column 1, row 1: x = 1 * 333 and y = 1 * 250.
    QTest::newRow("rectangle") << "{x}_{y}_{w}x{h}" << QByteArray("a.jpg") << 1 << grid << 0 << 0
                               << 1 << rows << 4 << QByteArray("333_250_333x250");
    // An overlap of 10 moves x to 333 - 10 = 323 and y to 250 - 10 = 240. The width grows on both
    // sides to 353, while the height stops at the picture's bottom edge: 500 - 240 = 260.
    QTest::newRow("rectangle grown by the overlap, clipped")
        << "{x}_{y}_{w}x{h}" << QByteArray("a.jpg") << 1 << grid << 0 << 10 << 1 << rows << 4
        << QByteArray("323_240_353x260");
    // Tiles of 400 on 1000 x 500 give 3 columns and 2 rows. Index 5 is the bottom-right tile at
    // (800, 400), which has only 1000 - 800 = 200 by 500 - 400 = 100 left.
    QTest::newRow("last tile holds what is left")
        << "{x}_{y}_{w}x{h}" << QByteArray("a.jpg") << 1 << QSize() << 400 << 0 << 1 << rows << 5
        << QByteArray("800_400_200x100");
    // The start applies to {row} and {col} as well as {n}, so the first piece is 0_0_0.
    QTest::newRow("start at zero counts rows and columns too")
        << "{n}_{row}_{col}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 0 << rows << 0
        << QByteArray("0_0_0");
    // Index 5 is row 1, column 2. Each field is offset by the start: n 5 + 100, row 1 + 100,
    // column 2 + 100.
    QTest::newRow("start at 100") << "{n}_{row}_{col}" << QByteArray("a.jpg") << 1 << grid << 0 << 0
                                  << 100 << rows << 5 << QByteArray("105_101_102");
    // In column order the numbers run down each column of 2 rows: (row 0, col 0) = 1, (row 1, col
    // 0) = 2, (row 0, col 1) = 3. So index 1 gets 3 and index 3 gets 2.
    QTest::newRow("column order: down the first column first")
        << "{n}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << PieceOrder::Columns << 1
        << QByteArray("3");
    QTest::newRow("column order: second row, first column")
        << "{n}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << PieceOrder::Columns << 3
        << QByteArray("2");
    // Reverse numbering counts back from the last of the 6 pieces: index 5 gets 1 and index 0 gets
    // 6, padded to 06.
    QTest::newRow("reverse: the last piece is the first")
        << "{n}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << PieceOrder::Reverse << 5
        << QByteArray("1");
    QTest::newRow("reverse: the first piece is the last")
        << "{n:2}" << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << PieceOrder::Reverse << 0
        << QByteArray("06");
    // A copy number above 1 is written as " (k)" right after the text of the source field. Copy 1
    // adds nothing.
    QTest::newRow("a copy's number follows the base")
        << "{base}_{n:4}" << QByteArray("a.jpg") << 2 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("a (2)_0001");
    QTest::newRow("a copy's number follows the name")
        << "{name}+{n}" << QByteArray("a.b.png") << 2 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("a.b (2)+1");
    // With no {base} or {name} in the template, the copy's " (3)" goes at the end of the name,
    // before the extension.
    QTest::newRow("a copy's number ends a name without the source's")
        << "tile{n:3}" << QByteArray("a.png") << 3 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("tile001 (3)");
    // A %1 inside the source name stays as written; it is not replaced by the copy's number.
    QTest::newRow("a base holding a placeholder")
        << "{base}_{n}" << QByteArray("50%1off.png") << 2 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("50%1off (2)_1");
    // {{ and }} stand for literal braces, so {{{base}}} reads as a brace, the {base} field, then a
    // brace.
    QTest::newRow("doubled braces") << "{{{base}}}_{n}" << QByteArray("a.jpg") << 1 << grid << 0
                                    << 0 << 1 << rows << 0 << QByteArray("{a}_1");
    // These bytes are not valid UTF-8. They must come back unchanged after pathFromNative, naming
    // and nativePath.
    QTest::newRow("name that is not UTF-8")
        << "{base}_{n:4}" << QByteArray("caf\xe9 \xff.jpg") << 2 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("caf\xe9 \xff (2)_0001");
    // The template itself comes from native bytes, and its byte must also reach the name
    // unchanged. The literal is split in two so the hex escape does not take in the following 1.
    QTest::newRow("template that is not UTF-8")
        << pathFromNative("\xfe{n}") << QByteArray("a.jpg") << 1 << grid << 0 << 0 << 1 << rows << 0
        << QByteArray("\xfe"
                      "1");
}

void NameTemplateTest::templateNames()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, fileName);
    QFETCH(int, copy);
    QFETCH(QSize, rowsColumns);
    QFETCH(int, tile);
    QFETCH(int, overlap);
    QFETCH(int, start);
    QFETCH(PieceOrder, order);
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    // EntryNaming gathers what a piece name depends on. A tile above 0 chooses a grid of fixed
    // tile size over rows by columns, and the overlap is applied to either.
    EntryNaming naming;
    naming.nameTemplate = parsedTemplate(text);
    naming.numbering = Numbering{start, order};
    naming.grid = (tile > 0 ? PieceGrid::ofTileSize(QSize(tile, tile))
                            : PieceGrid(rowsColumns.width(), rowsColumns.height()))
                      .withOverlap(overlap);
    naming.pictureSize = QSize(1000, 500);
    naming.extension = QStringLiteral(".png");
    SourceName source = SourceName::of(pathFromNative(fileName));
    source.copy = copy;
    // pieceFileName adds naming.extension, hence the .png appended to the expected bytes.
    QCOMPARE(nativePath(naming.pieceFileName(source, index)), name + ".png");
}

void NameTemplateTest::refusedTemplate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Each message names the template in quotes and says what to write instead. The messages are
    // compared whole, so any change of wording must be made here too.
    QTest::newRow("empty") << ""
                           << "The name template is empty; the default is {base}_{n:4}.";
    QTest::newRow("slash") << "{base}/{n}"
                           << "The name template \"{base}/{n}\" holds \"/\": a piece's name "
                              "cannot hold a folder.";
    // The null character is appended as a QChar, because a string literal would end at it.
    QTest::newRow("null character")
        << QString(QStringLiteral("{n}") + QChar(0))
        << "The name template holds a null character, which no file name may hold.";
    QTest::newRow("unknown field") << "{base}_{num}"
                                   << "The name template \"{base}_{num}\" holds the unknown field "
                                      "{num}; the fields are {base}, {name}, {n}, {row}, {col}, "
                                      "{rows}, {cols}, {x}, {y}, {w} and {h}.";
    QTest::newRow("field in the wrong case")
        << "{N}"
        << "The name template \"{N}\" holds the unknown field {N}; the fields are {base}, {name}, "
           "{n}, {row}, {col}, {rows}, {cols}, {x}, {y}, {w} and {h}.";
    QTest::newRow("brace left open") << "{base}_{n"
                                     << "The name template \"{base}_{n\" has a \"{\" with no \"}\" "
                                        "after it; write \"{{\" for the brace itself.";
    QTest::newRow("brace closed alone") << "{n}}"
                                        << "The name template \"{n}}\" has a \"}\" with no \"{\" "
                                           "before it; write \"}}\" for the brace itself.";
    QTest::newRow("width on a text field") << "{base:4}_{n}"
                                           << "In the name template \"{base:4}_{n}\", {base} takes "
                                              "no width; only the number fields do, as in {n:4}.";
    // Widths are accepted only from 1 to 18. Zero, a word and 19 share one message.
    QTest::newRow("width zero") << "{n:0}"
                                << "In the name template \"{n:0}\", the width in {n:0} is not a "
                                   "number from 1 to 18.";
    QTest::newRow("width not a number") << "{n:four}"
                                        << "In the name template \"{n:four}\", the width in "
                                           "{n:four} is not a number from 1 to 18.";
    QTest::newRow("width too large") << "{n:19}"
                                     << "In the name template \"{n:19}\", the width in {n:19} is "
                                        "not a number from 1 to 18.";
    // A template is refused when two pieces of one picture could get the same name. It needs {n},
    // or both {row} and {col}, or both {x} and {y}; the counts and sizes alone are not enough.
    const QString same = QStringLiteral("The name template \"%1\" can give two pieces of one "
                                        "picture the same name; it needs {n}, or {row} and "
                                        "{col}, or {x} and {y}.");
    QTest::newRow("source only") << "{base}" << same.arg("{base}");
    QTest::newRow("rows only") << "{base}_{row}" << same.arg("{base}_{row}");
    QTest::newRow("counts only") << "{rows}x{cols}_{w}x{h}" << same.arg("{rows}x{cols}_{w}x{h}");
    QTest::newRow("x only") << "{name}@{x}" << same.arg("{name}@{x}");
    // {{n}} is the literal text {n}, not the field, so it is refused like a template with no
    // number.
    QTest::newRow("a brace is no field") << "{{n}}" << same.arg("{{n}}");
}

void NameTemplateTest::refusedTemplate()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto parsed = NameTemplate::parse(text);
    QVERIFY(std::holds_alternative<QString>(parsed));
    QCOMPARE(std::get<QString>(parsed), message);
}

void NameTemplateTest::numbering_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::addColumn<int>("first");
    QTest::newRow("defaults") << "1"
                              << "rows"
                              << "" << 1;
    QTest::newRow("zero, columns") << "0"
                                   << "columns"
                                   << "" << 0;
    // Blanks around the start number are ignored.
    QTest::newRow("blanks around the number") << " 7 "
                                              << "reverse"
                                              << "" << 7;
    // 999999999 is the largest start accepted; one more is refused.
    QTest::newRow("largest") << "999999999"
                             << "rows"
                             << "" << 999999999;
    QTest::newRow("negative") << "-1"
                              << "rows"
                              << "The start number \"-1\" is not a whole number from 0 to "
                                 "999999999."
                              << 0;
    QTest::newRow("too large") << "1000000000"
                               << "rows"
                               << "The start number \"1000000000\" is not a whole number from 0 "
                                  "to 999999999."
                               << 0;
    QTest::newRow("not a number") << "one"
                                  << "rows"
                                  << "The start number \"one\" is not a whole number from 0 to "
                                     "999999999."
                                  << 0;
    // Order names match only in lower case: rows, columns or reverse.
    QTest::newRow("unknown order") << "1"
                                   << "Rows"
                                   << "The order \"Rows\" is not rows, columns or reverse." << 0;
}

void NameTemplateTest::numbering()
{
    QFETCH(QString, start);
    QFETCH(QString, order);
    QFETCH(QString, problem);
    QFETCH(int, first);
    // numberingOf returns either a Numbering or the message for the field it refuses.
    const auto numbering = numberingOf(start, order);
    if (!problem.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(numbering));
        QCOMPARE(std::get<QString>(numbering), problem);
        return;
    }
    QVERIFY(std::holds_alternative<Numbering>(numbering));
    // start is held as a qint64, so the expected int is widened before the comparison.
    QCOMPARE(std::get<Numbering>(numbering).start, qint64(first));
    // pieceOrderNamed is dereferenced only on accepted rows, where the order name is valid.
    QCOMPARE(std::get<Numbering>(numbering).order, *pieceOrderNamed(order));
}

void NameTemplateTest::overlapMakesCoordinatesClash_data()
{
    QTest::addColumn<QString>("text");
    // A 2 x 2 grid on 100 x 100 has 50 px cells. An overlap moves each cell's x and y back by that
    // much, stopping at 0.
    QTest::addColumn<int>("overlap"); // in a 2 x 2 grid of 50 px cells
    QTest::addColumn<bool>("clash");
    // With 49, the second column starts at 50 - 49 = 1 and the first at 0, so the coordinates
    // still differ.
    QTest::newRow("overlap narrower than a cell") << "{x}_{y}" << 49 << false;
    // With 50, the second column's x becomes 50 - 50 = 0, the same as the first column's, and the
    // rows meet on y the same way.
    QTest::newRow("overlap as wide as a cell") << "{x}_{y}" << 50 << true;
    // {col} tells the columns apart, but two pieces of one column both get y = 0.
    QTest::newRow("columns by number, rows by y") << "{col}_{y}" << 50 << true;
    // {row} and {col} already tell every piece apart, so even an overlap of 80 gives no clash.
    QTest::newRow("rows and columns by number") << "{row}_{col}_{x}_{y}" << 80 << false;
    QTest::newRow("piece number") << "{n}_{x}" << 80 << false;
}

void NameTemplateTest::overlapMakesCoordinatesClash()
{
    QFETCH(QString, text);
    QFETCH(int, overlap);
    QFETCH(bool, clash);
    // clashIn returns an empty string when names stay apart, and otherwise the message checked
    // below.
    const QString problem =
        parsedTemplate(text).clashIn(PieceGrid(2, 2).withOverlap(overlap), QSize(100, 100));
    QCOMPARE(!problem.isEmpty(), clash);
    if (clash) {
        QCOMPARE(problem, QStringLiteral("The name template \"%1\" tells pieces apart by {x} and "
                                         "{y}, which an overlap of %2 px gives two pieces alike; "
                                         "use {n}, or {row} and {col}.")
                              .arg(text)
                              .arg(overlap));
    }
}

QTEST_GUILESS_MAIN(NameTemplateTest)
#include "tst_nametemplate.moc"
