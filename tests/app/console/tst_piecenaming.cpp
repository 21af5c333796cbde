/*
 * Runs the program and checks how it names pieces. The cases cover name templates with their
 * fields, numbering orders and start numbers, refusals that leave out/ empty, a manifest read back
 * with readManifest and then joined, and a world file copied and shifted for each piece. They also
 * cover names given as raw bytes, which must come back unchanged in the printed paths. Each test
 * fills a fresh sandbox with out/ and temp/ and compares the sorted file names of out/ afterwards.
 */
#include "engine/platform/directorylisting.h"
#include "engine/platform/nativepath.h"
#include "engine/split/manifest.h"
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <algorithm>

#include <stdio.h>
#include <unistd.h>

using namespace pantilo;

namespace {

// 60 x 40 px in 2 rows of 3 columns: cells of 20 x 20 px, as PNG without metadata.
const QStringList twoByThree{"--split",       "-r", "2",  "-c", "3", "-f", "png",
                             "--no-metadata", "-o", "out"};

// Takes its argument by value and returns it sorted, so expected names can be compared with the
// listing of out/.
QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Moves a file of the sandbox to a name given as bytes, which a QString could not carry.
bool renameToBytes(const SandBox& box, const QString& relative, const QByteArray& newName)
{
    // Both paths go to ::rename as native bytes, with the new name joined to the sandbox's root.
    // The call counts as a success only when it returns 0.
    return ::rename(nativePath(box.path(relative)).constData(),
                    (nativePath(box.path()) + '/' + newName).constData())
           == 0;
}

} // namespace

// How the command line names pieces, records their cut and hands their names to other
// programs, through the real program.
class PieceNamingTest : public QObject {
    Q_OBJECT
private slots:
    void templatesAndNumbering_nameThePieces_data();
    void templatesAndNumbering_nameThePieces();
    void refusedNames_writeNothing_data();
    void refusedNames_writeNothing();
    void manifest_recordsThePiecesAndJoinsToThePicture_data();
    void manifest_recordsThePiecesAndJoinsToThePicture();
    void worldFileBesideTheSource_givesEachPieceItsOwn();
    void printedAndListedNames_keepTheirBytes_data();
    void printedAndListedNames_keepTheirBytes();
};

void PieceNamingTest::templatesAndNumbering_nameThePieces_data()
{
    QTest::addColumn<QStringList>("sources");  // pictures of 60 x 40 px, in this order
    QTest::addColumn<QStringList>("existing"); // files in out/ before the run
    // Options are appended after twoByThree, so a later -r or -c replaces its grid.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected"); // the files of out/ after it

    const QStringList holiday{"Holiday.png"};
    // By default pieces are numbered from 0001 in rows, left to right and then down.
    QTest::newRow("default") << holiday << QStringList() << QStringList()
                             << QStringList{"Holiday_0001.png", "Holiday_0002.png",
                                            "Holiday_0003.png", "Holiday_0004.png",
                                            "Holiday_0005.png", "Holiday_0006.png"};
    // With cells of 20 px, piece 2 lies at x = 20 in the first row, and piece 4 starts the second
    // row at y = 20.
    QTest::newRow("rows") << holiday << QStringList() << QStringList{"--name", "{n}@{x},{y}"}
                          << QStringList{"1@0,0.png",  "2@20,0.png",  "3@40,0.png",
                                         "4@0,20.png", "5@20,20.png", "6@40,20.png"};
    // Columns go down first: piece 2 sits below piece 1 at (0, 20) before the next column starts.
    QTest::newRow("columns") << holiday << QStringList()
                             << QStringList{"--name", "{n}@{x},{y}", "--order", "columns"}
                             << QStringList{"1@0,0.png",   "2@0,20.png", "3@20,0.png",
                                            "4@20,20.png", "5@40,0.png", "6@40,20.png"};
    // Reverse starts at the last cell, (40, 20), and --start 0 gives that cell the number 0.
    QTest::newRow("reverse from 0")
        << holiday << QStringList()
        << QStringList{"--name", "{n}@{x},{y}", "--order", "reverse", "--start", "0"}
        << QStringList{"0@40,20.png", "1@20,20.png", "2@0,20.png",
                       "3@40,0.png",  "4@20,0.png",  "5@0,0.png"};
    // {row:2} pads the row to two digits while {col} stays unpadded. {rows}x{cols} gives the grid
    // 2x3 and {w}x{h} the cell 20x20, and {name} keeps the dot inside my.trip.
    QTest::newRow("rows and columns from 0, padded")
        << QStringList{"my.trip.png"} << QStringList()
        << QStringList{"--name", "{name} r{row:2}c{col} of {rows}x{cols} {w}x{h}", "--start", "0"}
        << QStringList{"my.trip r00c0 of 2x3 20x20.png", "my.trip r00c1 of 2x3 20x20.png",
                       "my.trip r00c2 of 2x3 20x20.png", "my.trip r01c0 of 2x3 20x20.png",
                       "my.trip r01c1 of 2x3 20x20.png", "my.trip r01c2 of 2x3 20x20.png"};
    // Doubled braces write a literal brace around {base}. The second x.png, from another folder,
    // takes the stem x (2), and the later -r 1 -c 2 overrides the two-by-three grid.
    QTest::newRow("braces and a copy of the same name")
        << QStringList{"a/x.png", "b/x.png"} << QStringList()
        << QStringList{"--name", "{{{base}}}-{n}", "-r", "1", "-c", "2"}
        << QStringList{"{x (2)}-1.png", "{x (2)}-2.png", "{x}-1.png", "{x}-2.png"};
    // One existing name, Holiday-5.png, moves all six pieces to the stem Holiday (2), and the
    // existing file keeps its bytes.
    QTest::newRow("no-clobber passes over a file there")
        << holiday << QStringList{"Holiday-5.png"}
        << QStringList{"--name", "{base}-{n}", "-n", "-r", "1", "-c", "6"}
        << QStringList{"Holiday (2)-1.png", "Holiday (2)-2.png", "Holiday (2)-3.png",
                       "Holiday (2)-4.png", "Holiday (2)-5.png", "Holiday (2)-6.png",
                       "Holiday-5.png"};
}

void PieceNamingTest::templatesAndNumbering_nameThePieces()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    for (const QString& source : sources)
        box.writeImage(source, 60, 40);
    // Each existing file holds the bytes kept, which are checked after the run to show it was not
    // written over.
    for (const QString& name : existing)
        box.writeFile(QStringLiteral("out/") + name, "kept");

    const Outcome outcome =
        runPantilo(twoByThree + options + sources, box.path(), box.path(QStringLiteral("temp")));

    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), sorted(expected));
    for (const QString& name : existing) {
        QFile kept(box.path(QStringLiteral("out/") + name));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }
}

void PieceNamingTest::refusedNames_writeNothing_data()
{
    QTest::addColumn<QStringList>("options");
    // Usage errors end with 2. A template refused for one picture, once its pieces' places are
    // known, ends with 1.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // a line of standard error starts so

    // A template without a place field would give every piece the same name.
    QTest::newRow("one name for all")
        << QStringList{"--name", "{base}"} << 2
        << "pantilo: The name template \"{base}\" can give two pieces";
    QTest::newRow("unknown field")
        << QStringList{"--name", "{base}_{num}"} << 2
        << "pantilo: The name template \"{base}_{num}\" holds the unknown";
    QTest::newRow("a folder in it") << QStringList{"--name", "a/{n}"} << 2
                                    << "pantilo: The name template \"a/{n}\" holds \"/\"";
    QTest::newRow("empty") << QStringList{"--name="} << 2 << "pantilo: The name template is empty";
    QTest::newRow("negative start") << QStringList{"--start", "-1"} << 2
                                    << "pantilo: The start number \"-1\" is not a whole number";
    QTest::newRow("unknown order") << QStringList{"--order", "diagonal"} << 2
                                   << "pantilo: The order \"diagonal\" is not rows, columns or";
    // Told apart by where they lie, until an overlap as wide as a cell makes two of them
    // start at the picture's edge: refused for the picture before its first piece.
    QTest::newRow("places that meet")
        << QStringList{"--name", "{base}_{x}_{y}", "--overlap", "20"} << 1
        << "pantilo: Holiday.png: The name template \"{base}_{x}_{y}\" tells pieces apart";
    // A --files-from path that cannot be read is a usage error, and no piece is written.
    QTest::newRow("unreadable list") << QStringList{"--files-from", "missing.txt"} << 2
                                     << "pantilo: cannot read the list of files 'missing.txt'";
}

void PieceNamingTest::refusedNames_writeNothing()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    box.writeImage(QStringLiteral("Holiday.png"), 60, 40);

    const Outcome outcome = runPantilo(twoByThree + options + QStringList{"Holiday.png"},
                                       box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, exitCode);
    // The refusal is the first line but for notes on the grid (an overlap as large as the
    // picture is said before the picture's pieces).
    const QStringList lines = outcome.errLines();
    // Lines about the overlap are skipped, so the first other line must start with the row's
    // message. out/ must stay empty in every row.
    const auto refusal = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return !line.contains(QLatin1String("The overlap of"));
    });
    QVERIFY2(refusal != lines.end() && refusal->startsWith(message), qPrintable(outcome.err));
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), QStringList());
}

void PieceNamingTest::manifest_recordsThePiecesAndJoinsToThePicture_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("tagged");
    // 3 px of overlap makes neighbouring pieces share pixels, which the manifest's rectangles must
    // show.
    QTest::newRow("PNG, overlapping") << QStringList{"-f", "png", "--overlap", "3"} << false;
    QTest::newRow("BMP, own names in reverse")
        << QStringList{"-f", "bmp", "--name", "part {n:2}", "--order", "reverse"} << false;
    // --tile sets the piece size instead of -r and -c, and this row alone keeps metadata.
    QTest::newRow("PNG tiles, tagged") << QStringList{"-f", "png", "--tile", "25x17"} << true;
}

void PieceNamingTest::manifest_recordsThePiecesAndJoinsToThePicture()
{
    QFETCH(QStringList, options);
    QFETCH(bool, tagged);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // Sides of 61 and 43 px divide evenly by neither 3 columns nor 2 rows.
    box.writeImage(QStringLiteral("scan.png"), 61, 43);
    const QImage picture = gradientImage(61, 43);
    QStringList split{"--split", "--manifest", "-o", "out"};
    if (!options.contains(QStringLiteral("--tile")))
        split << QStringList{"-r", "2", "-c", "3"};
    if (!tagged)
        split << QStringLiteral("--no-metadata");

    const Outcome cut = runPantilo(split + options + QStringList{"scan.png"}, box.path(),
                                   box.path(QStringLiteral("temp")));

    QVERIFY2(cut.exitCode == 0, qPrintable(cut.err));
    const std::variant<Manifest, QString> read =
        readManifest(box.path(QStringLiteral("out/scan.pieces.json")));
    QVERIFY(std::holds_alternative<Manifest>(read));
    const Manifest& manifest = std::get<Manifest>(read);
    QCOMPARE(manifest.pictureSize, picture.size());
    // The folder must hold exactly the manifest and the pieces it lists.
    QStringList listed{QStringLiteral("scan.pieces.json")};
    QRect covered; // rows and columns of equal cells leave the picture's last pixels out
    for (const ManifestPiece& piece : manifest.pieces) {
        listed << piece.fileName;
        covered |= piece.place.rect;
        const QImage written(box.path(QStringLiteral("out/") + piece.fileName));
        // Each piece is converted to RGB32 before the comparison, so only the pixels count and not
        // the stored format.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), picture.copy(piece.place.rect));
    }
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), sorted(listed));

    // The join reads the manifest and must rebuild just the union of the rectangles, which can be
    // smaller than the picture.
    const Outcome join = runPantilo({"--join", "out/scan.pieces.json", "-o", "joined.png"},
                                    box.path(), box.path(QStringLiteral("temp")));
    QVERIFY2(join.exitCode == 0, qPrintable(join.err));
    QCOMPARE(QImage(box.path(QStringLiteral("joined.png"))).convertToFormat(QImage::Format_RGB32),
             picture.copy(covered));
}

void PieceNamingTest::worldFileBesideTheSource_givesEachPieceItsOwn()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    box.writeImage(QStringLiteral("map.png"), 60, 40);
    // The world file gives 0.5 map units per pixel across and -0.25 down, no rotation, and the top
    // left corner at (1000, 2000).
    box.writeFile(QStringLiteral("map.pgw"), "0.5\n0\n0\n-0.25\n1000\n2000\n");

    const Outcome outcome = runPantilo(twoByThree + QStringList{"map.png"}, box.path(),
                                       box.path(QStringLiteral("temp")));

    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    // Piece 6 starts at (40, 20): its corner lies 20 map units east and 5 south.
    QFile sixth(box.path(QStringLiteral("out/map_0006.pgw")));
    QVERIFY(sixth.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = sixth.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.mid(0, 4), (QList<QByteArray>{"0.5", "0", "0", "-0.25"}));
    // 1000 + 40 × 0.5 = 1020 and 2000 + 20 × -0.25 = 1995, while the four scale and rotation lines
    // are copied as written.
    QCOMPARE(lines.at(4).toDouble(), 1020.0);
    QCOMPARE(lines.at(5).toDouble(), 1995.0);
    // Six pieces give six world files.
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))).filter(QStringLiteral(".pgw")).size(), 6);
}

void PieceNamingTest::printedAndListedNames_keepTheirBytes_data()
{
    QTest::addColumn<bool>("nulSeparated");
    QTest::addColumn<bool>("fromStandardInput");
    QTest::addColumn<bool>("tagged"); // pieces renamed once tagged: printed after that
    QTest::newRow("NUL-separated list in a file, tagged") << true << false << true;
    QTest::newRow("NUL-separated list on standard input") << true << true << false;
    QTest::newRow("lines on standard input, tagged") << false << true << true;
}

void PieceNamingTest::printedAndListedNames_keepTheirBytes()
{
    QFETCH(bool, nulSeparated);
    QFETCH(bool, fromStandardInput);
    QFETCH(bool, tagged);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // A name holding a newline can only be listed with NUL bytes between the names.
    QList<QByteArray> stems{"with space", "caf\xe9 \xff"};
    if (nulSeparated)
        stems << "two\nlines";
    QByteArray list;
    // Each picture is written as picture.png and then moved to its byte name, so the next picture
    // can reuse that name. Every list entry ends with the separator, the last one included.
    for (const QByteArray& stem : stems) {
        box.writeImage(QStringLiteral("picture.png"), 40, 40);
        QVERIFY(renameToBytes(box, QStringLiteral("picture.png"), stem + ".png"));
        list += stem + ".png" + (nulSeparated ? '\0' : '\n');
    }
    if (!fromStandardInput)
        box.writeFile(QStringLiteral("list"), list);
    // --print0 or --print matches the separator that the expected output is split on, and -0 is
    // added for NUL lists.
    QStringList arguments{"--split",
                          "-r",
                          "2",
                          "-c",
                          "2",
                          "-f",
                          "png",
                          "-o",
                          "out",
                          nulSeparated ? "--print0" : "--print",
                          "--files-from",
                          fromStandardInput ? "-" : "list"};
    if (nulSeparated)
        arguments << QStringLiteral("-0");
    if (!tagged)
        arguments << QStringLiteral("--no-metadata");

    QProcess process;
    startPantilo(process, arguments, box.path(), box.path(QStringLiteral("temp")));
    // When the list comes from a file, an empty array is written. Closing the channel lets a run
    // that reads standard input see its end.
    process.write(fromStandardInput ? list : QByteArray());
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QByteArray out = nativePath(box.path(QStringLiteral("out"))) + '/';
    QList<QByteArray> expected;
    for (const QByteArray& stem : stems) {
        for (int n = 1; n <= 4; ++n)
            expected << out + stem + "_000" + QByteArray::number(n) + ".png";
    }
    QList<QByteArray> printed = process.readAllStandardOutput().split(nulSeparated ? '\0' : '\n');
    QCOMPARE(printed.takeLast(), QByteArray()); // the last path is ended too
    QCOMPARE(printed, expected);
    // access opens each printed path as bytes, which shows that the byte name printed is the one
    // on disk.
    for (const QByteArray& path : printed)
        QVERIFY2(::access(path.constData(), F_OK) == 0, path.constData());
    // The folder's entry count equals the printed count, so no piece is left under a name that was
    // not printed.
    QCOMPARE(readDirectory(box.path(QStringLiteral("out"))).entries.size(), expected.size());
}

QTEST_GUILESS_MAIN(PieceNamingTest)
#include "tst_piecenaming.moc"
