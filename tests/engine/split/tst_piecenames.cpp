/*
 * Tests of the lower naming helpers: zero padding, the fixed base_NNNN piece base, and the choice
 * of a free base or source name. That choice must avoid what earlier entries wrote and files
 * already in the output folder. A stem is a folder path joined with a base name. The stems written
 * earlier in the run are passed as a set, and KeptFiles says which folder files count, by
 * extension, piece count and the entry's own stems. The sandbox tests fill a real folder, so the
 * choice is checked against names on disk.
 */
#include "engine/errors/errorreport.h"
#include "engine/split/piecenames.h"
#include "tests/support/sandbox.h"

#include <QTest>

using namespace pantilo;

namespace {

// A refused template ends the test binary with its message, as in the template tests.
NameTemplate parsedTemplate(const QString& text)
{
    auto parsed = NameTemplate::parse(text);
    if (auto* problem = std::get_if<QString>(&parsed))
        qFatal("refused: %s", qPrintable(*problem));
    return std::get<NameTemplate>(parsed);
}

} // namespace

class PieceNamesTest : public QObject {
    Q_OBJECT
private slots:
    void padWithZeros_data();
    void padWithZeros();
    void pieceBase_data();
    void pieceBase();
    void unclaimedBaseName_data();
    void unclaimedBaseName();
    void unclaimedBaseName_keepingTheFolderFiles_data();
    void unclaimedBaseName_keepingTheFolderFiles();
    void unclaimedSourceName_anyTemplate_data();
    void unclaimedSourceName_anyTemplate();
    void errorReport_hasContextLineAndAddress();
};

void PieceNamesTest::padWithZeros_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << 4 << "0001";
    QTest::newRow("twelve") << 12 << 4 << "0012";
    QTest::newRow("exactly the width") << 9999 << 4 << "9999";
    // A number wider than the width keeps all its digits; width 0 adds no zeros.
    QTest::newRow("longer than the width, never cut") << 12345 << 4 << "12345";
    QTest::newRow("width zero") << 7 << 0 << "7";
}

void PieceNamesTest::padWithZeros()
{
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(QString, text);
    // The pantilo:: qualifier is needed because the test slot of the same name hides the free
    // function.
    QCOMPARE(pantilo::padWithZeros(n, width), text);
}

void PieceNamesTest::pieceBase_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("base");
    QTest::newRow("plain") << "/out"
                           << "Holiday.JPG" << 1 << "/out/Holiday_0001";
    QTest::newRow("several dots") << "/out"
                                  << "my.beach.photo.png" << 2 << "/out/my_0002";
    QTest::newRow("no dot") << "/out"
                            << "page" << 100 << "/out/page_0100";
    QTest::newRow("past 9999") << "/out"
                               << "map.gif" << 10000 << "/out/map_10000";
    // A leading dot leaves an empty first part, so the base is just the underscore and the number.
    QTest::newRow("leading dot") << "/out"
                                 << ".hidden.bmp" << 1 << "/out/_0001";
    // The folder text is joined with a slash as given, so a trailing separator comes out doubled.
    QTest::newRow("folder ending with separator") << "/out/"
                                                  << "Holiday.JPG" << 1 << "/out//Holiday_0001";
}

void PieceNamesTest::pieceBase()
{
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(int, number);
    QFETCH(QString, base);
    // nameParts(fileName).first() is the text before the first dot, as the several-dots row shows.
    // pieceBase joins the folder, that part and the number padded to 4 digits.
    QCOMPARE(pantilo::pieceBase(folder, nameParts(fileName).first(), number), base);
}

void PieceNamesTest::unclaimedBaseName_data()
{
    // Stems are full paths: folder plus base name. A base is free when its stem in this folder is
    // not in the set.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QStringList>("stemsWritten");
    QTest::addColumn<QString>("unclaimed");
    QTest::newRow("nothing written yet") << "/out"
                                         << "IMG_0001" << QStringList() << "IMG_0001";
    // When the base is taken, the first free " (k)" from 2 upward is added.
    QTest::newRow("written by an earlier entry")
        << "/out"
        << "IMG_0001" << QStringList{"/out/IMG_0001"} << "IMG_0001 (2)";
    QTest::newRow("first copy taken too")
        << "/out"
        << "IMG_0001" << QStringList{"/out/IMG_0001", "/out/IMG_0001 (2)"} << "IMG_0001 (3)";
    // Copies are tried from 2 upward, so a gap below a taken copy is used first.
    QTest::newRow("a gap is filled") << "/out"
                                     << "a" << QStringList{"/out/a", "/out/a (3)"} << "a (2)";
    QTest::newRow("same name in another folder") << "/other"
                                                 << "a" << QStringList{"/out/a"} << "a";
    // Stems are compared with their case.
    QTest::newRow("letter case counts") << "/out"
                                        << "img" << QStringList{"/out/IMG"} << "img";
    // An empty base still gets a copy number, leaving just " (2)".
    QTest::newRow("empty base name") << "/out"
                                     << "" << QStringList{"/out/"} << " (2)";
}

void PieceNamesTest::unclaimedBaseName()
{
    QFETCH(QString, folder);
    QFETCH(QString, baseName);
    QFETCH(QStringList, stemsWritten);
    QFETCH(QString, unclaimed);
    // The slot takes a QSet, so the order of the row's list does not matter.
    const QSet<QString> stems(stemsWritten.begin(), stemsWritten.end());
    QCOMPARE(pantilo::unclaimedBaseName(folder, baseName, stems), unclaimed);
}

void PieceNamesTest::unclaimedBaseName_keepingTheFolderFiles_data()
{
    // A base is also taken when the folder already holds a file or folder named like one of its
    // pieces. That name is stem, underscore, the piece number padded to 4 digits, and the kept
    // extension, for numbers 1 to pieceCount.
    QTest::addColumn<QStringList>("files");        // already in the folder
    QTest::addColumn<QStringList>("earlierStems"); // base names earlier entries wrote
    QTest::addColumn<QStringList>("ownStems");     // base names this entry wrote
    QTest::addColumn<int>("pieceCount");
    QTest::addColumn<QString>("unclaimed");
    const QStringList none;
    QTest::newRow("empty folder") << none << none << none << 4 << "a";
    QTest::newRow("first piece there") << QStringList{"a_0001.jpg"} << none << none << 4 << "a (2)";
    QTest::newRow("last piece there") << QStringList{"a_0004.jpg"} << none << none << 4 << "a (2)";
    // Piece 5 cannot come from a 4-piece grid, so this file takes nothing.
    QTest::newRow("number past the grid") << QStringList{"a_0005.jpg"} << none << none << 4 << "a";
    // With 10000 pieces the numbers reach five digits, so a_10000.jpg matches the last piece.
    QTest::newRow("five digits") << QStringList{"a_10000.jpg"} << none << none << 10000 << "a (2)";
    // Only the exact padding a piece would get counts: a_1 and a_00001 are not a_0001.
    QTest::newRow("number not padded as pieces are")
        << QStringList{"a_1.jpg", "a_00001.jpg"} << none << none << 4 << "a";
    QTest::newRow("another format")
        << QStringList{"a_0001.png", "a_0001.jpg.bak"} << none << none << 4 << "a";
    QTest::newRow("other names") << QStringList{"ab_0001.jpg", "a_b_0001.jpg", "A_0001.jpg"} << none
                                 << none << 4 << "a";
    QTest::newRow("folder of a piece's name")
        << QStringList{"a_0002.jpg/"} << none << none << 4 << "a (2)";
    // a and a (2) are both taken by files, so the next copy is 3.
    QTest::newRow("copies there too")
        << QStringList{"a_0001.jpg", "a (2)_0003.jpg"} << none << none << 4 << "a (3)";
    QTest::newRow("earlier entry and the folder")
        << QStringList{"a (2)_0001.jpg"} << QStringList{"a"} << none << 4 << "a (3)";
    // Files under the entry's own stems do not take the name.
    QTest::newRow("the entry's own pieces")
        << QStringList{"a_0001.jpg"} << none << QStringList{"a"} << 4 << "a";
    // a is taken by a folder file and a (2) is the entry's own, so a (2) is kept although the
    // folder holds one of its pieces.
    QTest::newRow("own pieces under a copy's name") << QStringList{"a_0001.jpg", "a (2)_0001.jpg"}
                                                    << none << QStringList{"a (2)"} << 4 << "a (2)";
}

void PieceNamesTest::unclaimedBaseName_keepingTheFolderFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, earlierStems);
    QFETCH(QStringList, ownStems);
    QFETCH(int, pieceCount);
    QFETCH(QString, unclaimed);
    SandBox box;
    box.fill(files);
    // Turns base names into stems in the sandbox folder, the form both sets hold.
    const auto stemsOf = [&](const QStringList& baseNames) {
        QSet<QString> stems;
        for (const QString& baseName : baseNames)
            stems.insert(pieceStem(box.path(), baseName));
        return stems;
    };
    // Extension .jpg, the grid's piece count, and the stems this entry wrote itself.
    const KeptFiles kept{QStringLiteral(".jpg"), pieceCount, stemsOf(ownStems)};
    QCOMPARE(
        pantilo::unclaimedBaseName(box.path(), QStringLiteral("a"), stemsOf(earlierStems), kept),
        unclaimed);
}

// A 2 x 2 grid's PNG pieces; the folder's files are kept.
void PieceNamesTest::unclaimedSourceName_anyTemplate_data()
{
    // Each row gives the first piece of a.b.jpg under the chosen SourceName. A copy shows as "
    // (2)" where the template puts the source field.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("earlierSource"); // written earlier in the run; empty: none
    QTest::addColumn<QStringList>("files");     // already in the folder
    QTest::addColumn<QString>("firstPiece");    // of a.b.jpg
    const QStringList none;
    // a.b_2x2.png is the last piece of a 2 x 2 grid, so the name moves to copy 2.
    QTest::newRow("row and column taken") << "{name}_{row}x{col}"
                                          << "" << QStringList{"a.b_2x2.png"} << "a.b (2)_1x1.png";
    // Row 3 lies outside a 2 x 2 grid, so the file takes nothing.
    QTest::newRow("outside the grid") << "{name}_{row}x{col}"
                                      << "" << QStringList{"a.b_3x1.png"} << "a.b_1x1.png";
    QTest::newRow("another format") << "{name}_{row}x{col}"
                                    << "" << QStringList{"a.b_1x1.jpg"} << "a.b_1x1.png";
    // A template starting with a dot gives hidden pieces, and they are matched like any other.
    QTest::newRow("a hidden piece") << ".{name}_{n}"
                                    << "" << QStringList{".a.b_4.png"} << ".a.b (2)_1.png";
    // A hidden working file named after piece a-3.png takes that piece's name too.
    QTest::newRow("a piece under its working name")
        << "{base}-{n}"
        << "" << QStringList{".a-3.png.pantilo-1-0123abcd-abcdef.png"} << "a (2)-1.png";
    // Without a source field every source gives the same names, so the copy number goes at the
    // end.
    QTest::newRow("no source field, folder holds one")
        << "t{n}"
        << "" << QStringList{"t4.png"} << "t1 (2).png";
    // The earlier a.c.jpg has name a.c, apart from a.b, but shares the base a, so only the {base}
    // row needs a copy.
    QTest::newRow("same base, name tells apart") << "{name}_{n}"
                                                 << "a.c.jpg" << none << "a.b_1.png";
    QTest::newRow("same base, base does not") << "{base}_{n}"
                                              << "a.c.jpg" << none << "a (2)_1.png";
    QTest::newRow("no source field, earlier entry") << "t{n}"
                                                    << "z.jpg" << none << "t1 (2).png";
}

void PieceNamesTest::unclaimedSourceName_anyTemplate()
{
    QFETCH(QString, text);
    QFETCH(QString, earlierSource);
    QFETCH(QStringList, files);
    QFETCH(QString, firstPiece);
    SandBox box;
    box.fill(files);
    EntryNaming naming;
    naming.nameTemplate = parsedTemplate(text);
    naming.grid = PieceGrid(2, 2);
    naming.pictureSize = QSize(10, 10);
    naming.extension = QStringLiteral(".png");
    QSet<QString> stemsWritten;
    // entryStem gives what an earlier entry with this naming would have written, in the form the
    // set holds.
    if (!earlierSource.isEmpty())
        stemsWritten.insert(entryStem(box.path(), naming, SourceName::of(earlierSource)));
    // The own-stems set is empty because no piece of this entry is written yet.
    const KeptFiles kept{naming.extension, naming.pieceCount(), {}};
    const SourceName source =
        unclaimedSourceName(box.path(), SourceName::of("a.b.jpg"), naming, stemsWritten, kept);
    // The name of piece 0 shows which copy number was chosen.
    QCOMPARE(naming.pieceFileName(source, 0), firstPiece);
}

void PieceNamesTest::errorReport_hasContextLineAndAddress()
{
    // errorReportText joins the description, a CR-LF, the context from mainWindowContext with the
    // handler name and line number, and a closing request that ends with supportAddress(). The
    // string is compared whole, so its separators count.
    const QString text = errorReportText(QStringLiteral("Type mismatch"),
                                         mainWindowContext("PushButton2_Click"), 108);
    QCOMPARE(text,
             QStringLiteral("Type mismatch\r\nin Pantilo2021/08/31.Form1.PushButton2_Click at "
                            "line 108\r\rPlease email screenshot of this message to ")
                 + supportAddress());
}

QTEST_GUILESS_MAIN(PieceNamesTest)
#include "tst_piecenames.moc"
