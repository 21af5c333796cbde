#include "tests/fuzz/decodecutwrite.h"
#include "tests/robustness/hostilefiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Every input that once broke decode, cut or write (tests/robustness/fixtures, filled by
// the fuzzer) goes through the same routine the fuzzer ran.
class FuzzRegressionsTest : public QObject {
    Q_OBJECT
private slots:
    void fixture_goesThroughWithoutFault_data();
    void fixture_goesThroughWithoutFault();
    void boundEdge_isRefusedOrCut_data();
    void boundEdge_isRefusedOrCut();
};

void FuzzRegressionsTest::fixture_goesThroughWithoutFault_data()
{
    QTest::addColumn<QString>("path");
    const QDir fixtures(QStringLiteral(PANTILO_FIXTURES));
    const QStringList names =
        fixtures.entryList({QStringLiteral("fuzz-*")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << fixtures.filePath(name);
    if (names.isEmpty())
        QTest::newRow("no fixture yet") << QString();
}

void FuzzRegressionsTest::fixture_goesThroughWithoutFault()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("the fuzzer has found nothing to replay");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    decodeCutWrite(bytes, folder.path()); // no crash, no sanitizer report, no hang
}

// The fuzzer's seeds at the data bounds: the routine refuses a file one byte under a bound
// before decoding it, and cuts a valid file that is as dense as its format gets.
void FuzzRegressionsTest::boundEdge_isRefusedOrCut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cut");
    const QImage picture = hostile::quadrants(24, 16);
    QTest::newRow("progressive jpeg bomb") << hostile::jpegClaiming(64250, 64250, true) << false;
    QTest::newRow("jpeg one byte under") << hostile::jpegWithData(80, 9) << false;
    QTest::newRow("png one byte under") << hostile::pngWithData(100, 10, 2) << false;
    QTest::newRow("gif one byte under") << hostile::gifWithData(256, 128, 2) << false;
    QTest::newRow("bmp one byte under") << hostile::encoded(picture, "BMP").chopped(1) << false;
    QTest::newRow("dense png") << hostile::blackPng(64, 40) << true;
    QTest::newRow("dense interlaced png") << hostile::blackPng(37, 29, true) << true;
    QTest::newRow("bmp at its bound") << hostile::encoded(picture, "BMP") << true;
}

void FuzzRegressionsTest::boundEdge_isRefusedOrCut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cut);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A limit far above any claim here, so that only the data bounds turn the bomb away.
    const int pieces = decodeCutWrite(bytes, folder.path(), qint64(1) << 62);
    QCOMPARE(pieces > 0, cut);
}

QTEST_GUILESS_MAIN(FuzzRegressionsTest)
#include "tst_fuzzregressions.moc"
