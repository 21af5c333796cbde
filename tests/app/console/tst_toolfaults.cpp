/*
 * Drives the built program through faults of the external metadata tool that arise between
 * processes, checking exit codes, error lines and what stays in the output and temporary folders.
 * Each test sets up a SandBox with "out/" and "temp/", writes tagged sources with helpers from
 * taggedpieces.h, and runs the program through runPantilo or startPantilo. Several tests start a
 * run in the background, poll with QTRY_VERIFY_WITH_TIMEOUT until a hidden working file or first
 * piece shows it is mid-work, then start a second run, kill it or signal it. Each then checks, in
 * its own way, that named pieces are tagged, hidden files are gone and temp is empty.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/app/console/taggedpieces.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

#include <unistd.h>

// The metadata tool's faults between processes, through the built program: what its output
// holds, how runs judge each other's files, and what a stopped or killed run leaves.

namespace {

// Builds a 2 by 2 split into "out" followed by the pictures; rows and columns sit at indexes 2 and
// 4, which some tests overwrite, so the order of the leading words must stay as it is.
QStringList splitArguments(const QString& format, const QStringList& pictures)
{
    return QStringList{QStringLiteral("--split"),
                       QStringLiteral("-r"),
                       QStringLiteral("2"),
                       QStringLiteral("-c"),
                       QStringLiteral("2"),
                       QStringLiteral("-f"),
                       format,
                       QStringLiteral("-o"),
                       QStringLiteral("out")}
           + pictures;
}

} // namespace

class ToolFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void endMarkersInNamesAndValues_leaveNoPieceUntagged_data();
    void endMarkersInNamesAndValues_leaveNoPieceUntagged();
    void runInAnotherProcessNamespace_keepsItsWorkingFiles();
    void leftoverSweep_takesOnlyOurEndedRunsFiles_data();
    void leftoverSweep_takesOnlyOurEndedRunsFiles();
    void killedDuringACopyFromAPercentName_leavesNothingInTemp();
    void stopSignals_endTheRunAndLeaveNothing_data();
    void stopSignals_endTheRunAndLeaveNothing();
};

void ToolFaultsTest::endMarkersInNamesAndValues_leaveNoPieceUntagged_data()
{
    // Each row gives a source file name, its format and a comment value, with the brace text that
    // the test name calls end markers placed in the name, the value or both.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("comment");

    // The tool warns about a PNG's text that does not inflate, naming the file.
    const QString plain = QStringLiteral("plain");
    QTest::newRow("high mark in a warned PNG's name")
        << QStringLiteral("shot{ready9999}.png") << "PNG" << plain;
    QTest::newRow("first mark in a warned PNG's name")
        << QStringLiteral("a{ready1}.png") << "PNG" << plain;
    QTest::newRow("bare mark as a JPEG's name") << QStringLiteral("{ready}.jpg") << "JPEG" << plain;
    QTest::newRow("marks on lines of their own in a value")
        << QStringLiteral("b.jpg") << "JPEG" << QStringLiteral("x\n{ready1}\n{ready2}\n{ready}\n");
    // The file name itself holds line breaks, so each marker stands on a line of its own in a
    // warning that names the file.
    QTest::newRow("marks on lines of their own in a warned name and a value")
        << QStringLiteral("{ready2}\n{ready3}\n.png") << "PNG" << QStringLiteral("{ready4}\n");
}

void ToolFaultsTest::endMarkersInNamesAndValues_leaveNoPieceUntagged()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, comment);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    const QByteArray formatName = format.toLatin1();
    const QString picture = box.writeImage(name, 120, 80, formatName.constData());
    // Tags the source with the make and with the row's comment value.
    runExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-Make=") + CameraMake,
                 QStringLiteral("-Comment=") + comment, picture});
    if (format == QLatin1String("PNG")) {
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // QByteArrayLiteral keeps the embedded zero bytes: the keyword Title, its terminating zero
        // and a zero compression-method byte, followed by data that does not inflate.
        const QByteArray broken = pngChunk("zTXt", QByteArrayLiteral("Title\0\0broken"));
        const QByteArray bytes = withChunkBeforeEnd(file.readAll(), broken);
        // The file is emptied and rewritten in place with the chunk added, and the check fails on
        // a short write.
        QVERIFY(file.resize(0) && file.write(bytes) == bytes.size());
    }
    // Later pictures of the run, whose pieces a misread end would leave untagged.
    writeTaggedPicture(box, QStringLiteral("later1.jpg"), 120, 80, "JPEG");
    writeTaggedPicture(box, QStringLiteral("later2.png"), 120, 80, "PNG");

    const Outcome outcome = runPantilo(
        splitArguments(format == QLatin1String("PNG") ? QStringLiteral("png")
                                                      : QStringLiteral("jpg"),
                       {name, QStringLiteral("later1.jpg"), QStringLiteral("later2.png")}),
        box.path(), box.path(QStringLiteral("temp")));

    // No error line may mention metadata in any letter case.
    QCOMPARE(outcome.errLines().filter(QStringLiteral("metadata"), Qt::CaseInsensitive),
             QStringList());
    QCOMPARE(outcome.exitCode, 0);
    const QString out = box.path(QStringLiteral("out"));
    // 12 is three pictures times 2 by 2 pieces.
    QCOMPARE(namedFiles(out).size(), 12);
    QCOMPARE(untaggedPieces(out), QStringList());
}

// A run that another run cannot see as a process (it started in a PID namespace of its own,
// or on another host) holds its files by its locks: the other run's sweep leaves its working
// files and its tool folder alone.
void ToolFaultsTest::runInAnotherProcessNamespace_keepsItsWorkingFiles()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    writeTaggedPicture(box, QStringLiteral("big.jpg"), 2400, 1600, "JPEG");
    box.writeImage(QStringLiteral("small.png"), 40, 40);
    const QString out = box.path(QStringLiteral("out"));
    const QString temp = box.path(QStringLiteral("temp"));
    QStringList arguments = splitArguments(QStringLiteral("jpg"), {QStringLiteral("big.jpg")});
    // Overwrites rows and columns, so an 8 by 8 split gives the first run 64 pieces to write and
    // tag.
    arguments[2] = arguments[4] = QStringLiteral("8");

    QProcess run;
    startPantilo(run, arguments, box.path(), temp);
    // Waits up to a minute for a hidden working name of a JPEG piece, showing the first run is in
    // the middle of its pieces.
    QTRY_VERIFY_WITH_TIMEOUT(!hiddenFiles(out).filter(QStringLiteral(".jpg.pantilo-")).isEmpty(),
                             60000);
    // In a PID namespace of its own, the first run's process id is nobody's.
    const Outcome other = runPantilo(
        splitArguments(QStringLiteral("png"), {QStringLiteral("small.png")})
            << QStringLiteral("--no-metadata"),
        box.path(), temp,
        {QStringLiteral("unshare"), QStringLiteral("-pf"), QStringLiteral("--mount-proc")});
    // The first run is awaited only after the second has ended, and both must then have succeeded.
    QVERIFY(run.waitForFinished(120000));

    QCOMPARE(other.exitCode, 0);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(namedFiles(out).filter(QStringLiteral("big_")).size(), 64);
    QCOMPARE(untaggedPieces(out).filter(QStringLiteral("big_")), QStringList());
    // Once both runs end, neither hidden files in out nor any entry in temp, hidden or not, may
    // remain.
    QCOMPARE(hiddenFiles(out), QStringList());
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void ToolFaultsTest::leftoverSweep_takesOnlyOurEndedRunsFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<bool>("removed");

    // us is the test's effective user id, so rows owned by it look like the running user's own
    // files.
    const uint us = ::geteuid();
    QTest::newRow("a user's file under a name like ours")
        << QStringLiteral(".notes.pantilo-4000000-abcdef-keep-this.txt") << us << false;
    QTest::newRow("working name with another extension")
        << QStringLiteral(".a_0001.jpg.pantilo-4000000-abcdef12-abcdef.txt") << us << false;
    QTest::newRow("working name of another user's")
        << QStringLiteral(".a_0001.jpg.pantilo-4000000-abcdef12-abcdef.jpg") << 65534u << false;
    QTest::newRow("working name of an ended run of ours")
        << QStringLiteral(".a_0001.jpg.pantilo-4000000-abcdef12-abcdef.jpg") << us << true;
    QTest::newRow("backup beside an ended run's working name")
        << QStringLiteral(".a_0001.png.pantilo-4000000-abcdef12-abcdef.png_original") << us << true;
    QTest::newRow("temporary file of an ended run")
        << QStringLiteral(".pantilo-4000000-abcdef12-0123456789abcdef") << us << true;
    QTest::newRow("lock file of an ended run")
        << QStringLiteral(".pantilo-4000000-abcdef12.lock") << us << true;
}

void ToolFaultsTest::leftoverSweep_takesOnlyOurEndedRunsFiles()
{
    QFETCH(QString, name);
    QFETCH(uint, owner);
    QFETCH(bool, removed);
    SandBox box;
    box.fill({QStringLiteral("temp/"), QStringLiteral("out/") + name});
    const QString file = box.path(QStringLiteral("out/") + name);
    // Sets owner and group to the row's id; giving a file to another user needs privilege, and the
    // test fails if chown does not succeed.
    QCOMPARE(::chown(QFile::encodeName(file).constData(), owner, owner), 0);
    box.writeImage(QStringLiteral("small.png"), 40, 40);

    const Outcome outcome =
        runPantilo(splitArguments(QStringLiteral("png"), {QStringLiteral("small.png")})
                       << QStringLiteral("--no-metadata"),
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    // The file must be gone exactly when the row says the sweep takes it.
    QCOMPARE(QFile::exists(file), !removed);
}

// A source whose name holds "%" reaches the tool through a link of the run's own: in its tool
// folder, which the next run removes when the run was killed.
void ToolFaultsTest::killedDuringACopyFromAPercentName_leavesNothingInTemp()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    writeTaggedPicture(box, QStringLiteral("100%d.jpg"), 1600, 1200, "JPEG");
    box.writeImage(QStringLiteral("small.png"), 40, 40);
    const QString temp = box.path(QStringLiteral("temp"));
    // TMPDIR is saved here and put back by the scope guard whenever the test returns, passing or
    // failing.
    const QByteArray savedTemporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp)); // the system's temporary folder is TEMP too
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTemporaryFolder); });
    QStringList arguments = splitArguments(QStringLiteral("jpg"), {QStringLiteral("100%d.jpg")});
    // A 6 by 6 split gives 36 pieces.
    arguments[2] = arguments[4] = QStringLiteral("6");

    QProcess run;
    startPantilo(run, arguments, box.path(), temp);
    const QString out = box.path(QStringLiteral("out"));
    // Waits up to a minute for a hidden _exiftool_tmp file in out or a first visible piece,
    // whichever comes first.
    QTRY_VERIFY_WITH_TIMEOUT(!hiddenFiles(out).filter(QStringLiteral("_exiftool_tmp")).isEmpty()
                                 || !namedFiles(out).isEmpty(),
                             60000);
    run.kill();
    // A run that ended on its own before the kill has nothing to wait for.
    QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished());
    // This small PNG run without metadata must clear whatever the killed run left in temp.
    const Outcome next =
        runPantilo(splitArguments(QStringLiteral("png"), {QStringLiteral("small.png")})
                       << QStringLiteral("--no-metadata"),
                   box.path(), temp);

    QCOMPARE(next.exitCode, 0);
    // temp must be empty, hidden entries included; the . and .. entries are left out of the
    // listing.
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void ToolFaultsTest::stopSignals_endTheRunAndLeaveNothing_data()
{
    QTest::addColumn<int>("signalNumber");

    // Each row sends one stop signal; on Linux INT is 2, TERM 15 and HUP 1.
    QTest::newRow("INT") << int(SIGINT);
    QTest::newRow("TERM") << int(SIGTERM);
    QTest::newRow("HUP") << int(SIGHUP);
}

// Ended by a signal in the middle of the tool's work, the run stops within a second, with the
// status a shell gives a program that the signal ended, leaving only whole, tagged pieces.
void ToolFaultsTest::stopSignals_endTheRunAndLeaveNothing()
{
    QFETCH(int, signalNumber);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    writeTaggedPicture(box, QStringLiteral("big.jpg"), 1600, 1200, "JPEG");
    const QString out = box.path(QStringLiteral("out"));
    const QString temp = box.path(QStringLiteral("temp"));
    QStringList arguments = splitArguments(QStringLiteral("jpg"), {QStringLiteral("big.jpg")});
    arguments[2] = arguments[4] = QStringLiteral("6");

    QProcess run;
    startPantilo(run, arguments, box.path(), temp);
    // The signal is sent only once a hidden working name for a JPEG piece exists, so it arrives
    // while the run is at work.
    QTRY_VERIFY_WITH_TIMEOUT(!hiddenFiles(out).filter(QStringLiteral(".jpg.pantilo-")).isEmpty(),
                             60000);
    ::kill(pid_t(run.processId()), signalNumber);
    // The run gets up to 30 seconds to end after the signal.
    QVERIFY(run.waitForFinished(30000));

    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    // NormalExit with 128 plus the signal means the program caught the signal and exited by itself
    // rather than dying from it; for TERM, 15, that is 143.
    QCOMPARE(run.exitCode(), 128 + signalNumber);
    QCOMPARE(hiddenFiles(out), QStringList());
    // No hidden working file, no untagged piece and nothing in temp may remain.
    QCOMPARE(untaggedPieces(out), QStringList());
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(ToolFaultsTest)
#include "tst_toolfaults.moc"
