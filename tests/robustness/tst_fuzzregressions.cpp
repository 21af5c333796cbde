#include "tests/fuzz/decodecutwrite.h"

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

QTEST_GUILESS_MAIN(FuzzRegressionsTest)
#include "tst_fuzzregressions.moc"
