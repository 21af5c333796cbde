#include "engine/join/joinpieces.h"
#include "tests/support/cutpieces.h"
#include "tests/support/recordingtagger.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace pantilo;

// The source's tags copied into a joined picture through the tagger the split uses: what it
// is asked, what a copy that did not happen says, and that the tool goes afterwards.
class JoinTaggingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tags_data();
    void tags();

private:
    QTemporaryDir m_temp; // TEMP: where the join places the tool
};

void JoinTaggingTest::initTestCase()
{
    QVERIFY(m_temp.isValid());
    qputenv("TEMP", QFile::encodeName(m_temp.path()));
}

void JoinTaggingTest::tags_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("change"); // "remove source", "remove piece", "fail copy"
    QTest::addColumn<bool>("joined");
    QTest::addColumn<QStringList>("calls"); // OUT: the result's path
    QTest::addColumn<QString>("problem");   // SOURCE: the source's path
    const QStringList copied{"tag OUT from SOURCE", "settle OUT"};
    QTest::newRow("copied") << "a.jpg"
                            << "" << true << copied << "";
    QTest::newRow("copy failed") << "a.png"
                                 << "fail copy" << true << copied << "Error: Not a valid PNG";
    QTest::newRow("source missing")
        << "a.jpg"
        << "remove source" << true << QStringList() << "the source SOURCE is missing";
    QTest::newRow("BMP result, no tags to copy") << "a.bmp"
                                                 << "" << true << QStringList() << "";
    QTest::newRow("join failed, nothing to tag") << "a.jpg"
                                                 << "remove piece" << false << QStringList() << "";
}

void JoinTaggingTest::tags()
{
    QFETCH(QString, result);
    QFETCH(QString, change);
    QFETCH(bool, joined);
    QFETCH(QStringList, calls);
    QFETCH(QString, problem);
    SandBox box;
    const QString source = writeSource(box, "a.png", gradientImage(48, 32));
    const QString manifest = cutWithManifest(box, source, PieceGrid(2, 2), PieceFormat::Png);
    if (change == QLatin1String("remove source"))
        QVERIFY(QFile::remove(source));
    if (change == QLatin1String("remove piece"))
        QVERIFY(QFile::remove(box.path(QStringLiteral("out/a_0003.png"))));
    RecordingTagger tagger;
    if (change == QLatin1String("fail copy"))
        tagger.copyFailure = QStringLiteral("Error: Not a valid PNG");
    const QString out = box.path(result);

    const JoinResult outcome = joinPieces(JoinRequest{manifest, out, 90, &tagger});

    QCOMPARE(outcome.joined, joined);
    QCOMPARE(QFile::exists(out), joined);
    calls.replaceInStrings(QStringLiteral("OUT"), out);
    calls.replaceInStrings(QStringLiteral("SOURCE"), source);
    QCOMPARE(tagger.calls, calls);
    QCOMPARE(outcome.tagsProblem, problem.replace(QStringLiteral("SOURCE"), source));
    // The tool ran only when there was a picture to write and a source to copy from, and is
    // gone.
    QCOMPARE(tagger.runs, calls.isEmpty() ? 0 : 1);
    QCOMPARE(tagger.finishCalls, tagger.runs);
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(JoinTaggingTest)
#include "tst_jointagging.moc"
