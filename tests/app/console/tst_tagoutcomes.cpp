/*
 * Runs the built splitting program end to end against pictures in a sandbox and checks what each
 * run leaves in its output folder: piece counts, the camera make copied into each visible piece,
 * the error lines and hidden working files. Helpers call the external metadata tool to tag the
 * sources and to read the pieces back, so that tool must be installed. Each test makes its own
 * SandBox with "out/" and "temp/" folders, tags its sources, runs the program, then inspects the
 * folder. The killing and racing tests check that every visible piece decodes and carries the
 * make, whenever a run stops and however runs interleave.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"
#include "tests/support/smallfilesystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <memory>

// What a piece ends with, run by run: its metadata, its name only once it has it, and no
// other run's files touched.

namespace {

// Starts the metadata tool with the given arguments, waits up to two minutes and returns its
// standard output trimmed; error output is never read, so a failure shows only as missing or
// shorter output.
QString exifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    tool.waitForFinished(120000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// A JPEG picture with a camera's make, as the pieces are to carry it.
QString writeTaggedPhoto(SandBox& box, const QString& name, int width, int height)
{
    const QString path = box.writeImage(name, width, height, "JPEG");
    // -overwrite_original rewrites the picture in place with no backup copy beside it, and the
    // make set here is the one unfinishedPieces later looks for in every piece.
    exifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Pantilo Camera"), path});
    return path;
}

// The pieces of the folder (files named under their own names, hidden ones left out).
QStringList pieceNames(const QString& folder)
{
    // QDir::Name sorts the list, so comparisons against an expected list do not depend on
    // directory order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList hiddenNames(const QString& folder)
{
    QStringList hidden;
    // Keeps only the dot-prefixed names from fileNames(folder), which are the leftovers the tests
    // expect a run to have removed.
    for (const QString& name : fileNames(folder)) {
        if (name.startsWith(u'.'))
            hidden << name;
    }
    return hidden;
}

// The pieces of the folder that fail to decode or lack the make: each "name: why".
QStringList unfinishedPieces(const QString& folder)
{
    QStringList unfinished;
    const QStringList names = pieceNames(folder);
    // With no pieces the tool is not started at all.
    if (names.isEmpty())
        return unfinished;
    // One tool run for all: "<file name>\t<make>" per piece.
    QStringList arguments{QStringLiteral("-T"), QStringLiteral("-f"), QStringLiteral("-FileName"),
                          QStringLiteral("-Make")};
    for (const QString& name : names)
        arguments << folder + u'/' + name;
    // -T prints one tab-separated row per file, and -f prints a placeholder for a missing tag
    // instead of dropping it, so an untagged piece still gets a row and fails the suffix check
    // below.
    const QString table = exifTool(arguments);
    for (const QString& line : table.split(u'\n', Qt::SkipEmptyParts)) {
        // A row "a_0001.jpg<tab>" followed by any other make column is reported as "a_0001.jpg:
        // untagged", with the name taken from the first column.
        if (!line.endsWith(QLatin1String("\tPantilo Camera")))
            unfinished << line.section(u'\t', 0, 0) + QStringLiteral(": untagged");
    }
    for (const QString& name : names) {
        // Decoding is checked on its own, so a piece can be listed twice, once untagged and once
        // as not decoding; a null QImage means Qt could not read the file, as with a truncated
        // write.
        if (QImage(folder + u'/' + name).isNull())
            unfinished << name + QStringLiteral(": does not decode");
    }
    return unfinished;
}

// A launcher in whose file system view Perl cannot run: the program at /usr/bin/perl says
// why on its error channel and ends with status 2, as an interpreter without its modules
// does.
QStringList brokenPerlLauncher(SandBox& box)
{
    const QString brokenPerl = box.path(QStringLiteral("brokenperl"));
    box.writeFile(QStringLiteral("brokenperl"),
                  "#!/bin/sh\necho \"Can't locate Image/ExifTool.pm in @INC\" >&2\nexit 2\n");
    // The owner may read, write and run the script and others may read and run it, so it can run
    // whichever user ends up executing it.
    QFile::setPermissions(brokenPerl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther);
    // The returned words are a command prefix: unshare gives a new mount namespace with private
    // propagation, so the bind mount over /usr/bin/perl is seen only by commands started inside
    // it; under sh -c, brokenPerl becomes $0 and any words after this list become "$@", which exec
    // then runs with the failing interpreter in place.
    return {QStringLiteral("unshare"),
            QStringLiteral("--mount"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$0\" /usr/bin/perl && exec \"$@\""),
            brokenPerl};
}

QStringList splitArguments(const QString& rows, const QString& columns, const QString& format)
{
    // Options for a rows by columns split into the relative folder "out"; callers append pictures
    // and extra options after it, and with "2" and "2" each picture gives 4 pieces.
    return {QStringLiteral("--split"),
            QStringLiteral("-r"),
            rows,
            QStringLiteral("-c"),
            columns,
            QStringLiteral("-f"),
            format,
            QStringLiteral("-o"),
            QStringLiteral("out")};
}

} // namespace

// Each private slot is a Qt Test case; a slot ending in _data supplies rows to the slot of the
// same name without that suffix, which then runs once per row.
class TagOutcomesTest : public QObject {
    Q_OBJECT

private slots:
    void toolThatCannotRun_isToldOncePerPicture();
    void bmpPieces_noteOncePerRunThatTheyCarryNoMetadata_data();
    void bmpPieces_noteOncePerRunThatTheyCarryNoMetadata();
    void killedRun_leavesOnlyTaggedPiecesAndTheNextRunClearsUp_data();
    void killedRun_leavesOnlyTaggedPiecesAndTheNextRunClearsUp();
    void runsRacingIntoOneFolder_loseNoPiece();
    void finestGridOfASmallPicture_givesEveryPiece();
};

void TagOutcomesTest::toolThatCannotRun_isToldOncePerPicture()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    writeTaggedPhoto(box, QStringLiteral("a.jpg"), 120, 80);
    writeTaggedPhoto(box, QStringLiteral("b.jpg"), 120, 80);

    // The broken launcher makes every start of the metadata tool fail while the split itself still
    // runs.
    const Outcome outcome =
        runPantilo(splitArguments(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("jpg"))
                       << QStringLiteral("a.jpg") << QStringLiteral("b.jpg"),
                   box.path(), box.path(QStringLiteral("temp")), brokenPerlLauncher(box));

    // The test expects exit code 1 with one error line per picture and a closing count, not one
    // line per piece.
    QCOMPARE(outcome.exitCode, 1);
    const QString reason = QStringLiteral(": metadata not copied (Can't locate Image/ExifTool.pm "
                                          "in @INC)");
    QStringList expected{QStringLiteral("pantilo: a.jpg") + reason,
                         QStringLiteral("pantilo: b.jpg") + reason,
                         QStringLiteral("pantilo: 2 of 2 pictures failed")};
    QCOMPARE(outcome.errLines(), expected);
    // The pieces are there, untagged: nothing is lost that the run could write.
    QCOMPARE(pieceNames(box.path(QStringLiteral("out"))).size(), 8);
    // Failed tagging must leave no working file behind under a hidden name.
    QCOMPARE(hiddenNames(box.path(QStringLiteral("out"))), QStringList());
}

void TagOutcomesTest::bmpPieces_noteOncePerRunThatTheyCarryNoMetadata_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("notes");

    // With metadata wanted the note appears once per run, not once per picture or piece; with
    // --no-metadata nothing about metadata is said.
    QTest::newRow("metadata asked for") << QStringList() << 1;
    QTest::newRow("metadata left out") << QStringList{QStringLiteral("--no-metadata")} << 0;
}

void TagOutcomesTest::bmpPieces_noteOncePerRunThatTheyCarryNoMetadata()
{
    QFETCH(QStringList, options);
    QFETCH(int, notes);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    writeTaggedPhoto(box, QStringLiteral("a.jpg"), 60, 40);
    writeTaggedPhoto(box, QStringLiteral("b.jpg"), 60, 40);

    const Outcome outcome = runPantilo(
        splitArguments(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("bmp")) + options
            << QStringLiteral("a.jpg") << QStringLiteral("b.jpg"),
        box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    // Counting every line with "metadata" as well as the exact note checks that the note is the
    // only such line.
    QCOMPARE(outcome.errLines().filter(QStringLiteral("metadata")).size(), notes);
    QCOMPARE(outcome.errLines().filter(QStringLiteral("BMP pieces carry no metadata")).size(),
             notes);
    QCOMPARE(pieceNames(box.path(QStringLiteral("out"))).size(), 8);
}

void TagOutcomesTest::killedRun_leavesOnlyTaggedPiecesAndTheNextRunClearsUp_data()
{
    QTest::addColumn<int>("milliseconds");

    // Six kill times from 150 ms to 2 s, so across rows the kill falls at different points of the
    // run.
    for (const int milliseconds : {150, 400, 700, 1000, 1400, 2000})
        QTest::addRow("killed after %d ms", milliseconds) << milliseconds;
}

void TagOutcomesTest::killedRun_leavesOnlyTaggedPiecesAndTheNextRunClearsUp()
{
    QFETCH(int, milliseconds);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // At 1600 by 1200 with an 8 by 8 split, a.jpg gives 64 pieces of 200 by 150.
    writeTaggedPhoto(box, QStringLiteral("a.jpg"), 1600, 1200);
    writeTaggedPhoto(box, QStringLiteral("b.jpg"), 400, 300);
    const QString out = box.path(QStringLiteral("out"));

    QProcess run;
    startPantilo(run,
                 splitArguments(QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("jpg"))
                     << QStringLiteral("a.jpg") << QStringLiteral("b.jpg"),
                 box.path(), box.path(QStringLiteral("temp")));
    QVERIFY(run.waitForStarted());
    QTest::qWait(milliseconds); // the moment of the kill is what the rows vary
    run.kill();
    run.waitForFinished();
    QCOMPARE(run.state(), QProcess::NotRunning);

    // Whenever the kill came, each piece under a visible name must both decode and carry the make.
    QCOMPARE(unfinishedPieces(out), QStringList());
    // The next run into the folder takes away what the killed one left under hidden names.
    const Outcome next =
        runPantilo(splitArguments(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("jpg"))
                       << QStringLiteral("--no-metadata") << QStringLiteral("b.jpg"),
                   box.path(), box.path(QStringLiteral("temp")));
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(hiddenNames(out), QStringList());
}

void TagOutcomesTest::runsRacingIntoOneFolder_loseNoPiece()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    const QStringList pictures{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                               QStringLiteral("c.jpg")};
    for (const QString& picture : pictures)
        writeTaggedPhoto(box, picture, 300, 200);
    QStringList expected;
    // Expected names in sorted order: each picture's first letter and 1 to 9 padded to four
    // digits, so a.jpg gives a_0001.jpg to a_0009.jpg, 27 names in all.
    for (const QString& picture : pictures) {
        for (int n = 1; n <= 9; ++n)
            expected
                << QStringLiteral("%1_%2.jpg").arg(picture.left(1)).arg(n, 4, 10, QLatin1Char('0'));
    }
    const QString out = box.path(QStringLiteral("out"));

    // The race is repeated three times, each from an emptied and recreated out folder.
    for (int trial = 1; trial <= 3; ++trial) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        std::vector<std::unique_ptr<QProcess>> runs;
        // Four runs of the same three pictures start without waiting for one another, so all write
        // the same 27 names into one folder at once.
        for (int n = 0; n < 4; ++n) {
            runs.push_back(std::make_unique<QProcess>());
            startPantilo(
                *runs.back(),
                splitArguments(QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("jpg"))
                    + pictures,
                box.path(), box.path(QStringLiteral("temp")));
        }
        for (const auto& run : runs) {
            QVERIFY(run->waitForFinished(120000));
            // On failure the run's error output becomes the message.
            QVERIFY2(run->exitCode() == 0, run->readAllStandardError().constData());
        }
        // The folder must hold exactly the 27 expected names, whichever run wrote each.
        QCOMPARE(fileNames(out), expected);
        QCOMPARE(unfinishedPieces(out), QStringList());
    }
}

// Pieces are numbered past 32767 in a whole run too. On a small file system in memory,
// where a piece's write costs no disk.
void TagOutcomesTest::finestGridOfASmallPicture_givesEveryPiece()
{
    // SmallFileSystem mounts a 256 MB file system in memory; the test is skipped when that mount
    // could not be made.
    SmallFileSystem memory("256m");
    if (!memory.isMounted())
        QSKIP("needs the right to mount a file system (root)");
    SandBox box;
    box.fill({QStringLiteral("temp/")});
    box.writeImage(QStringLiteral("small.png"), 182, 182);
    const QString out = memory.path();

    QElapsedTimer timer;
    timer.start();
    // 182 rows by 182 columns of a 182 by 182 picture gives 1 by 1 pieces, 33124 in all, written
    // to the absolute path of the in-memory mount.
    const Outcome outcome = runPantilo(
        {QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("182"),
         QStringLiteral("-c"), QStringLiteral("182"), QStringLiteral("-f"), QStringLiteral("bmp"),
         QStringLiteral("--no-metadata"), QStringLiteral("-o"), out, QStringLiteral("small.png")},
        box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    const QStringList names = fileNames(out);
    QCOMPARE(names.size(), 33124);
    // small_0001 shows four-digit padding, small_32768 is the first number past 32767, and
    // small_33124, which is 182 times 182, is the last.
    QVERIFY(names.contains(QStringLiteral("small_0001.bmp")));
    QVERIFY(names.contains(QStringLiteral("small_32768.bmp")));
    QVERIFY(names.contains(QStringLiteral("small_33124.bmp")));
    // The time is only logged, never checked.
    qInfo("182 x 182 pieces written in %lld ms", qint64(timer.elapsed()));
}

QTEST_GUILESS_MAIN(TagOutcomesTest)
#include "tst_tagoutcomes.moc"
