#include "engine/platform/directorylisting.h"
#include "engine/platform/nativepath.h"
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <signal.h>

using namespace pantilo;

namespace {

const QStringList grid{QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("2"),
                       QStringLiteral("-c"),      QStringLiteral("2"),  QStringLiteral("-o"),
                       QStringLiteral("out")};

// The names of a folder as the system holds them.
QList<QByteArray> nativeNames(const QString& folder)
{
    QList<QByteArray> names;
    for (const DirectoryEntry& entry : readDirectory(folder).entries)
        names << nativePath(entry.name);
    return names;
}

// Starts the program through a shell that adds the files of in/ to its arguments: the shell
// hands over the names' very bytes, which a QStringList could not carry.
const QStringList withFilesOfIn{QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("exec \"$0\" \"$@\" in/*")};

} // namespace

// Files and names a user did not mean to be hostile: names that are not UTF-8, things that
// are no regular file named like pictures; and a stop that must take effect at once.
class HostileFilesTest : public QObject {
    Q_OBJECT

private slots:
    void namesThatAreNotUtf8_nameThePiecesWithTheSameBytes_data();
    void namesThatAreNotUtf8_nameThePiecesWithTheSameBytes();
    void notARegularFile_isReportedAtOnce_data();
    void notARegularFile_isReportedAtOnce();
    void stopSignal_endsTheRunWithinASecond_data();
    void stopSignal_endsTheRunWithinASecond();
};

void HostileFilesTest::namesThatAreNotUtf8_nameThePiecesWithTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("stem");
    QTest::addColumn<bool>("asFolder"); // the folder in/ given, not the file
    QTest::addColumn<QString>("shownName");
    QTest::newRow("file with byte 0xff") << QByteArray("\xff\xfe") << false << "in/\\xff\\xfe.jpg";
    QTest::newRow("Latin-1 file") << QByteArray("caf\xe9") << false << "in/caf\\xe9.jpg";
    QTest::newRow("Latin-1 file in a folder") << QByteArray("caf\xe9") << true << "in/caf\\xe9.jpg";
}

void HostileFilesTest::namesThatAreNotUtf8_nameThePiecesWithTheSameBytes()
{
    QFETCH(QByteArray, stem);
    QFETCH(bool, asFolder);
    QFETCH(QString, shownName);
    SandBox box;
    box.fill({QStringLiteral("in/"), QStringLiteral("out/"), QStringLiteral("temp/")});
    const QString written = box.writeImage(QStringLiteral("in/picture.jpg"), 60, 40, "JPEG");
    QCOMPARE(::rename(nativePath(written).constData(),
                      (nativePath(box.path()) + "/in/" + stem + ".jpg").constData()),
             0);

    const Outcome outcome =
        asFolder
            ? runPantilo(grid + QStringList{QStringLiteral("--no-metadata"), QStringLiteral("in")},
                         box.path(), box.path(QStringLiteral("temp")))
            : runPantilo(grid + QStringList{QStringLiteral("--no-metadata")}, box.path(),
                         box.path(QStringLiteral("temp")), withFilesOfIn);

    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.errLines(), QStringList{QStringLiteral("[1/1] %1: 4 pieces").arg(shownName)});
    QCOMPARE(nativeNames(box.path(QStringLiteral("out"))),
             (QList<QByteArray>{stem + "_0001.jpg", stem + "_0002.jpg", stem + "_0003.jpg",
                                stem + "_0004.jpg"}));
}

void HostileFilesTest::notARegularFile_isReportedAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a named pipe") << "link to a pipe";
    QTest::newRow("socket") << "socket";
    QTest::newRow("link to /dev/zero") << "device";
    QTest::newRow("/dev/zero itself") << "/dev/zero";
}

// With the metadata copied, as by default: the tag work reads a picture's EXIF, and a pipe
// or /dev/zero would keep it reading for good.
void HostileFilesTest::notARegularFile_isReportedAtOnce()
{
    QFETCH(QString, kind);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QString argument = kind;
    if (!kind.startsWith(u'/')) {
        argument = QStringLiteral("x.jpg");
        QVERIFY(makeSpecialFile(kind, nativePath(box.path(argument))));
    }
    box.writeImage(QStringLiteral("good.jpg"), 60, 40, "JPEG");

    const Outcome outcome = runPantilo(grid + QStringList{argument, QStringLiteral("good.jpg")},
                                       box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 1);
    const QStringList lines = outcome.errLines();
    QCOMPARE(lines.filter(argument),
             QStringList{QStringLiteral("pantilo: %1: Not a regular file").arg(argument)});
    QVERIFY2(lines.contains(QStringLiteral("[2/2] good.jpg: 4 pieces")), qPrintable(outcome.err));
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))).size(), 4);
}

void HostileFilesTest::stopSignal_endsTheRunWithinASecond_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("TERM") << int(SIGTERM);
    QTest::newRow("INT (Ctrl+C)") << int(SIGINT);
}

// A large picture in many pieces, each tagged by the tool: the signal comes in the middle.
// Only whole pieces stand under their names afterwards, and the run's tool is gone.
void HostileFilesTest::stopSignal_endsTheRunWithinASecond()
{
    QFETCH(int, signal);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    box.writeImage(QStringLiteral("large.jpg"), 4000, 3000, "JPEG");
    QProcess process;
    startPantilo(process,
                 {QStringLiteral("--split"), QStringLiteral("-r16"), QStringLiteral("-c16"),
                  QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("large.jpg")},
                 box.path(), box.path(QStringLiteral("temp")));
    QTRY_VERIFY_WITH_TIMEOUT(!fileNames(box.path(QStringLiteral("out"))).isEmpty(), 60000);

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(10000));

    QVERIFY2(sinceSignal.elapsed() < 1000, qPrintable(QString::number(sinceSignal.elapsed())));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    const QStringList pieces = fileNames(box.path(QStringLiteral("out")));
    QVERIFY(pieces.size() < 256);
    for (const QString& name : pieces) {
        QVERIFY2(QRegularExpression(QStringLiteral("^large_\\d{4}\\.jpg$")).match(name).hasMatch(),
                 qPrintable(name));
        QCOMPARE(QImage(box.path(QStringLiteral("out/") + name)).size(), QSize(250, 187));
    }
    QCOMPARE(QDir(box.path(QStringLiteral("temp")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(HostileFilesTest)
#include "tst_hostilefiles.moc"
