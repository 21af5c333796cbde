/*
 * Runs pantilo --join on a manifest made by cutting a 64 × 48 px gradient into 32 × 32 px PNG
 * pieces that overlap by 2 px. Each table row gives the arguments, whether a piece is deleted
 * first, the expected exit status and the first line of standard error. A failed run must leave
 * the sandbox's files as they were, and a PNG result must match the source pixel for pixel.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/cutpieces.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace pantilo;

// pantilo --join MANIFEST -o OUT: the pieces a manifest lists put together again, its exit
// status and its one line on standard error when it cannot.
class JoinCommandTest : public QObject {
    Q_OBJECT
private slots:
    void join_data();
    void join();
};

void JoinCommandTest::join_data()
{
    QTest::addColumn<QStringList>("arguments"); // MANIFEST stands for the manifest's path
    QTest::addColumn<bool>("removePiece");      // out/a_0002.png
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // the first line on standard error
    // Exit 0 means joined, 1 means the join itself failed, and 2 means a usage error. Successes
    // expect an empty first line, because value(0) gives an empty string when nothing was printed.
    QTest::newRow("joined") << QStringList{"--join", "MANIFEST", "-o", "a.png"} << false << 0 << "";
    QTest::newRow("joined into JPEG at a quality")
        << QStringList{"--join=MANIFEST", "--output", "a.jpg", "-q", "75"} << false << 0 << "";
    QTest::newRow("a piece missing")
        << QStringList{"--join", "MANIFEST", "-o", "a.png"} << true << 1
        << "pantilo: Cannot join the pieces of MANIFEST: a_0002.png is missing. Nothing was "
           "written.";
    QTest::newRow("no result named") << QStringList{"--join", "MANIFEST"} << false << 2
                                     << "pantilo: --join needs -o OUT, the picture to write";
    QTest::newRow("quality out of range")
        << QStringList{"--join", "MANIFEST", "-o", "a.jpg", "-q", "0"} << false << 2
        << "pantilo: the quality must be a whole number from 1 to 100";
    QTest::newRow("files beside the manifest")
        << QStringList{"--join", "MANIFEST", "-o", "a.png", "b.png"} << false << 2
        << "pantilo: --join takes no other files; the manifest lists them";
}

void JoinCommandTest::join()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, removePiece);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    SandBox box;
    const QImage picture = gradientImage(64, 48);
    const QString manifest =
        cutWithManifest(box, writeSource(box, "a.png", picture),
                        PieceGrid::ofTileSize(QSize(32, 32)).withOverlap(2), PieceFormat::Png);
    if (removePiece)
        QVERIFY(QFile::remove(box.path("out/a_0002.png")));
    // The placeholder is also replaced inside "--join=MANIFEST".
    arguments.replaceInStrings(QStringLiteral("MANIFEST"), manifest);
    const QStringList before = fileNames(box.path());

    QTemporaryDir temp;
    const Outcome outcome = runPantilo(arguments, box.path(), temp.path());

    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.errLines().value(0), error.replace(QStringLiteral("MANIFEST"), manifest));
    // A failure must leave the sandbox's top-level names exactly as they were before the run.
    if (exitCode != 0) {
        QCOMPARE(fileNames(box.path()), before);
        return;
    }
    // QStringList::indexOf with a regular expression needs an exact match, so it finds only the
    // "-o" or "--output" element, and the name after it is the result.
    const QString result =
        box.path(arguments.at(arguments.indexOf(QRegularExpression("-o|--output")) + 1));
    const QImage joined = decodedFile(result).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(joined.size(), picture.size());
    // JPEG is lossy, so a.jpg is checked only for its size, while PNG must give back the exact
    // pixels.
    if (result.endsWith(QLatin1String(".png")))
        QCOMPARE(joined, picture.convertToFormat(QImage::Format_RGB32));
}

QTEST_GUILESS_MAIN(JoinCommandTest)
#include "tst_join.moc"
