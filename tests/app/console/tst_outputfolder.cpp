/*
 * Drives the program against an output folder that already holds files. Data rows run a first
 * split and then later ones into the same folder, and the checks compare the folder's names, the
 * first piece's bytes and the last run's messages. Runs started together with -n must each take a
 * distinct stem without losing a piece. A symbolic link at a piece's path must be replaced by a
 * plain file, and the file it points to must stay untouched.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Returns the whole file, or an empty array when the file cannot be opened; the test below reads
// an empty result as no first piece at all.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What the command line does to files already in the output folder: it replaces pieces of
// the same name, as cp does, unless --no-clobber keeps them; and it never writes through
// a link that stands at a piece's path.
class OutputFolderTest : public QObject {
    Q_OBJECT
private slots:
    void existingPiecesAreReplacedUnlessKept_data();
    void existingPiecesAreReplacedUnlessKept();
    void keepingRunsRacingIntoOneFolder_eachTakeANameOfTheirOwn();
    void linkAtAPiecePathIsReplacedNotFollowed_data();
    void linkAtAPiecePathIsReplacedNotFollowed();
};

// Each row gives the first run's options, the later runs' options and their count, and the sorted
// names expected in out/ at the end.
void OutputFolderTest::existingPiecesAreReplacedUnlessKept_data()
{
    QTest::addColumn<QStringList>("firstOptions");
    QTest::addColumn<QStringList>("laterOptions");
    QTest::addColumn<int>("laterRuns");
    QTest::addColumn<QStringList>("pieces");

    const QStringList png{"-f", "png"};
    QTest::newRow("replaced by default")
        << png << png << 1 << QStringList{"flower_0001.png", "flower_0002.png"};
    QTest::newRow("kept with --no-clobber")
        << png << png + QStringList{"--no-clobber"} << 1
        << QStringList{"flower (2)_0001.png", "flower (2)_0002.png", "flower_0001.png",
                       "flower_0002.png"};
    QTest::newRow("kept with -n over three runs")
        << png << png + QStringList{"-n"} << 2
        << QStringList{"flower (2)_0001.png", "flower (2)_0002.png", "flower (3)_0001.png",
                       "flower (3)_0002.png", "flower_0001.png",     "flower_0002.png"};
    // The first run writes BMP pieces, so the PNG run finds no name taken and keeps the plain
    // stem.
    QTest::newRow("pieces of another format are no clash")
        << QStringList{"-f", "bmp"} << png + QStringList{"-n"} << 1
        << QStringList{"flower_0001.bmp", "flower_0001.png", "flower_0002.bmp", "flower_0002.png"};
    // With -c 1 the first run leaves only flower_0001.png. That one clashing piece is enough to
    // move the whole later picture to the stem flower (2).
    QTest::newRow("pieces of a coarser grid are a clash")
        << QStringList{"-f", "png", "-c", "1"} << png + QStringList{"-n"} << 1
        << QStringList{"flower (2)_0001.png", "flower (2)_0002.png", "flower_0001.png"};
}

void OutputFolderTest::existingPiecesAreReplacedUnlessKept()
{
    QFETCH(QStringList, firstOptions);
    QFETCH(QStringList, laterOptions);
    QFETCH(int, laterRuns);
    QFETCH(QStringList, pieces);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/"), QStringLiteral("later/")});
    box.writeImage(QStringLiteral("first/flower.png"), 60, 40);
    // The later picture is the first one mirrored, so a replaced piece holds other bytes than a
    // kept one.
    QVERIFY(gradientImage(60, 40).mirrored(true, false).save(box.path("later/flower.png")));
    QString lastErrors;
    // Runs one split into out/ that gives two pieces of 30 × 40 px, and keeps its standard error
    // for the message check at the end.
    const auto run = [&](const QStringList& options, const QString& picture) {
        const Outcome outcome =
            runPantilo(QStringList{"--split", "--no-metadata", "-r", "1", "-c", "2", "-o", "out"}
                           + options + QStringList{picture},
                       box.path(), box.path(QStringLiteral("temp")));
        lastErrors = outcome.err;
        return outcome.exitCode;
    };
    QCOMPARE(run(firstOptions, QStringLiteral("first/flower.png")), 0);
    const QString firstPiece = box.path(QStringLiteral("out/flower_0001.png"));
    const QByteArray firstBytes = bytesOf(firstPiece);

    for (int later = 0; later < laterRuns; ++later)
        QCOMPARE(run(laterOptions, QStringLiteral("later/flower.png")), 0);

    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), pieces);
    const bool kept = laterOptions.contains(QLatin1String("-n"))
                      || laterOptions.contains(QLatin1String("--no-clobber"));
    // When the first run wrote no flower_0001.png, as in the BMP row, there are no bytes to
    // compare and the check is skipped.
    if (!firstBytes.isEmpty())
        QCOMPARE(bytesOf(firstPiece) == firstBytes, kept);
    // A picture whose pieces took another name says which.
    const QString renamed =
        pieces.contains("flower (3)_0001.png") ? "flower (3)_0001.png" : "flower (2)_0001.png";
    // Only the last run's message is checked. After three runs it names flower (3) and after two
    // it names flower (2). Rows where no stem was renamed must not mention one.
    QCOMPARE(lastErrors.contains(QStringLiteral("pieces as \"%1\"").arg(renamed)),
             pieces.contains(QStringLiteral("flower (2)_0001.png")));
}

// Runs that keep the folder's files, started together over the same pictures: each entry of
// each run gets a stem no other run writes under, and every piece of every run is there.
void OutputFolderTest::keepingRunsRacingIntoOneFolder_eachTakeANameOfTheirOwn()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    box.writeImage(QStringLiteral("a.png"), 90, 60);
    box.writeImage(QStringLiteral("b.png"), 60, 90);
    // Four runs of two pictures on a 3 × 3 grid: 2 pictures × 4 stems × 9 pieces give 72 expected
    // names.
    constexpr int runCount = 4;
    QStringList expected;
    for (const QString& picture : {QStringLiteral("a"), QStringLiteral("b")}) {
        for (int copy = 1; copy <= runCount; ++copy) {
            const QString stem =
                copy == 1 ? picture : QStringLiteral("%1 (%2)").arg(picture).arg(copy);
            for (int number = 1; number <= 9; ++number)
                expected << QStringLiteral("%1_000%2.png").arg(stem).arg(number);
        }
    }
    expected.sort();

    // The race runs three times over a freshly emptied folder, since one trial may not hit a
    // clash.
    for (int trial = 1; trial <= 3; ++trial) {
        QDir(box.path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(box.path(QStringLiteral("out")));
        std::vector<std::unique_ptr<QProcess>> runs;
        // All runs are started before any is waited for, so they write into out/ at the same time.
        for (int n = 0; n < runCount; ++n) {
            runs.push_back(std::make_unique<QProcess>());
            startPantilo(*runs.back(),
                         {"--split", "--no-metadata", "-n", "-r", "3", "-c", "3", "-f", "png", "-o",
                          "out", "a.png", "b.png"},
                         box.path(), box.path(QStringLiteral("temp")));
        }
        for (const auto& run : runs) {
            QVERIFY(run->waitForFinished(120000));
            QCOMPARE(run->exitCode(), 0);
        }
        QCOMPARE(fileNames(box.path(QStringLiteral("out"))), expected);
    }
}

void OutputFolderTest::linkAtAPiecePathIsReplacedNotFollowed_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("bmp") << "bmp";
    QTest::newRow("jpg") << "jpg";
    QTest::newRow("png") << "png";
}

void OutputFolderTest::linkAtAPiecePathIsReplacedNotFollowed()
{
    QFETCH(QString, format);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // A BMP source is decoded whole, so that its pieces are written by the whole-piece writers.
    box.writeImage(QStringLiteral("flower.bmp"), 60, 40, "BMP");
    box.writeFile(QStringLiteral("victim"), "someone's file");
    const QString piece = box.path(QStringLiteral("out/flower_0001.") + format);
    // The link stands where the first piece goes. The run has no -n, so the piece must replace the
    // link.
    QVERIFY(QFile::link(box.path(QStringLiteral("victim")), piece));

    const Outcome outcome =
        runPantilo({"--split", "-r", "1", "-c", "2", "-f", format, "-o", "out", "flower.bmp"},
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(bytesOf(box.path(QStringLiteral("victim"))), QByteArray("someone's file"));
    QVERIFY(!QFileInfo(piece).isSymLink());
    // 60 px across 2 columns gives a 30 × 40 px piece, which shows the file at that path is a real
    // piece.
    QCOMPARE(QImage(piece).size(), QSize(30, 40));
}

QTEST_GUILESS_MAIN(OutputFolderTest)
#include "tst_outputfolder.moc"
