/*
 * Checks that the run refuses a metadata tool it cannot trust, and that a missing, read-only or
 * full temporary folder is reported in plain words. Each row of the first test plants something at
 * toolPath(), starts the real ExifToolRunner through SplitRunRig, then looks for a marker file
 * that only a tool which ran would write. The second test spoils a small mounted file system as
 * the row says, points TEMP at it and compares ToolPlacement::problem() with the expected
 * sentence.
 */
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolfile.h"
#include "tests/support/faketool.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace pantilo;

// A file at the tool's place that someone else could have planted is never run, and a
// symbolic link there is not followed: the run reports step 130, writes its pieces without
// metadata, and leaves the planted thing alone. The real runner is used, so a tool that
// ran would leave its marker.
class ToolFileTrustTest : public QObject {
    Q_OBJECT
private slots:
    void plantedTool_isNeverRun_data();
    void plantedTool_isNeverRun();
    void unusableTemp_isToldInPlainWords_data();
    void unusableTemp_isToldInPlainWords();
};

void ToolFileTrustTest::plantedTool_isNeverRun_data()
{
    QTest::addColumn<QString>("planting");
    // The same tool of the user's own is run: the marker works.
    QTest::newRow("own tool, for comparison") << "own";
    QTest::newRow("owned by another user") << "other owner";
    QTest::newRow("group can write") << "group writable";
    QTest::newRow("symbolic link to a trusted tool") << "link";
    QTest::newRow("symbolic link to nothing yet") << "dangling link";
    QTest::newRow("folder") << "folder";
}

void ToolFileTrustTest::plantedTool_isNeverRun()
{
    QFETCH(QString, planting);
    ExifToolRunner runner([] {});
    SplitRunRig run(&runner);
    const QString toolPath = pantilo::toolPath();
    const QString marker = run.temp.filePath(QStringLiteral("tool-was-run"));
    const QString target = run.temp.filePath(QStringLiteral("elsewhere"));
    const QByteArray encodedTool = QFile::encodeName(toolPath);
    // A folder at the tool's path can never be run as a file.
    if (planting == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(toolPath));
    } else if (planting.endsWith(QLatin1String("link"))) {
        if (planting == QLatin1String("link"))
            QVERIFY(FakeTool::installMarker(target, marker));
        QVERIFY(QFile::link(target, toolPath));
    } else {
        // The plain rows put the marker tool at the tool's path itself; the group-writable and
        // other-owner rows then change its mode or owner.
        QVERIFY(FakeTool::installMarker(toolPath, marker));
        // The || short-circuits, so chown to uid and gid 65534 is tried only when running as root;
        // otherwise the row is skipped.
        if (planting == QLatin1String("group writable"))
            QCOMPARE(::chmod(encodedTool.constData(), 0770), 0);
        else if (planting == QLatin1String("other owner")
                 && (::geteuid() != 0 || ::chown(encodedTool.constData(), 65534, 65534) != 0))
            QSKIP("giving the file to another user needs root");
    }
    run.host.entries << run.box.writeImage(QStringLiteral("a.png"), 30, 20);

    run.start();

    // The piece count is the same in every row, because the pieces are written whether or not the
    // tool ran.
    QCOMPARE(run.outputNames().size(), 6);
    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    // In the baseline row the marker must appear, which proves the marker really detects a run.
    if (planting == QLatin1String("own")) {
        QCOMPARE(run.dialogs.errorReports(), QStringList());
        QVERIFY(QFile::exists(marker));
        return;
    }
    // Every other row must end with exactly one report, at step 130, whose text starts with
    // "Permission denied".
    QCOMPARE(run.reportSteps(), QStringList{"130"});
    QVERIFY(run.dialogs.errorReports().first().startsWith("Permission denied"));
    QVERIFY2(!QFile::exists(marker), "the planted tool was run");
    struct stat info {};
    // lstat, not stat, so the link itself is checked: a dangling link exists for lstat but would
    // fail stat.
    QVERIFY2(::lstat(encodedTool.constData(), &info) == 0, "the planted thing was removed");
    if (planting == QLatin1String("dangling link"))
        QVERIFY2(!QFile::exists(target), "the link was followed and its target written");
}

void ToolFileTrustTest::unusableTemp_isToldInPlainWords_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("problem"); // "<temp>" stands for TEMP's path

    QTest::newRow("missing") << "missing"
                             << "the temporary folder <temp> (TEMP) does not exist";
    QTest::newRow("read-only") << "read-only"
                               << "the temporary folder <temp> (TEMP) cannot be written to";
    QTest::newRow("full") << "full"
                          << "the temporary folder <temp> (TEMP) is full";
    QTest::newRow("usable") << "usable"
                            << "";
}

// As root too: a read-only or full file system refuses root as anybody.
void ToolFileTrustTest::unusableTemp_isToldInPlainWords()
{
    QFETCH(QString, state);
    QFETCH(QString, problem);
    // On this 16 MiB file system, the 15 MiB filler leaves no more than about 1 MiB free for the
    // "full" row.
    SmallFileSystem memory("16m");
    QVERIFY(memory.isMounted());
    QString temp = memory.path();
    // The "gone" folder is never created.
    if (state == QLatin1String("missing"))
        temp += QStringLiteral("/gone");
    else if (state == QLatin1String("read-only"))
        QVERIFY(memory.makeReadOnly());
    else if (state == QLatin1String("full")) {
        QFile filler(temp + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QVERIFY(filler.write(QByteArray(15 * 1024 * 1024, 'x')) > 0);
    }
    const QByteArray savedTemp = qgetenv("TEMP");
    qputenv("TEMP", QFile::encodeName(temp));
    // The guard puts TEMP back even when a QVERIFY or QCOMPARE returns early.
    const auto restore = qScopeGuard([&] { qputenv("TEMP", savedTemp); });

    // The placement is made only after TEMP points at the prepared folder, so its check sees that
    // folder.
    const ToolPlacement placement;

    // For "missing", "<temp>" becomes the mount path plus "/gone"; for "usable" both sides are
    // empty.
    QCOMPARE(placement.problem(), problem.replace(QStringLiteral("<temp>"), temp));
}

QTEST_GUILESS_MAIN(ToolFileTrustTest)
#include "tst_toolfiletrust.moc"
