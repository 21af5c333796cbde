/*
 * Tests ToolLauncher, which checks the tool script and its folder before a run and builds the
 * command that hands the script to the interpreter. Each test writes a small script named exiftool
 * into a temporary folder and builds a launcher on it. The tests then check the launcher's problem
 * code, program, arguments, the environment it prepares and its memory limit. The last two tests
 * run it through ToolProcessArguments and runToolProcess, and classify the result with
 * copyFailureReason.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"
#include "engine/tool/processwait.h"
#include "engine/tool/tagfailures.h"
#include "engine/tool/toollauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace pantilo;

namespace {

// The default bytes are a Perl shebang line, which is enough for the "trusted" row to report no
// problem. Returns false if the file cannot be opened or fewer bytes than given are written.
bool writeFile(const QString& path, const QByteArray& bytes = "#!/usr/bin/perl\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// What a run checks before it starts the tool, and what it gives the interpreter.
class ToolLauncherTest : public QObject {
    Q_OBJECT
private slots:
    void problem_data();
    void problem();
    void arguments_nameTheToolThroughTheHeldFolderWithConfigurationOff();
    void environment_carriesNothingForPerl();
    void processArguments_takeAnArgumentFileOnlyForNamesThatAreNotUtf8();
    void memoryLimit_endsAToolThatWouldTakeMore_data();
    void memoryLimit_endsAToolThatWouldTakeMore();
};

// Each situation string is read by problem(), which builds that layout. An expected problem of 0
// means the launcher accepts the tool.
void ToolLauncherTest::problem_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("problem");
    QTest::newRow("our tool in our folder") << "trusted" << 0;
    QTest::newRow("tool missing") << "no tool" << int(FileNotFound);
    QTest::newRow("folder missing") << "no folder" << int(FileNotFound);
    QTest::newRow("tool others can write") << "tool writable" << int(PermissionDenied);
    QTest::newRow("folder others can write") << "folder writable" << int(PermissionDenied);
    QTest::newRow("tool is a link") << "link" << int(PermissionDenied);
    QTest::newRow("tool is a folder") << "folder" << int(PermissionDenied);
    QTest::newRow("no interpreter at its place") << "no interpreter" << int(FileNotFound);
}

void ToolLauncherTest::problem()
{
    QFETCH(QString, situation);
    QFETCH(int, problem);
    QTemporaryDir box;
    const QString folder = box.filePath(QStringLiteral("tool"));
    const QString tool = folder + QStringLiteral("/exiftool");
    // Only "no folder" skips the folder. "no tool" keeps the folder but never writes the script.
    if (situation != QLatin1String("no folder"))
        QVERIFY(QDir().mkpath(folder));
    if (situation == QLatin1String("link")) {
        QVERIFY(writeFile(box.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(box.filePath(QStringLiteral("elsewhere")), tool));
    } else if (situation == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(tool));
    } else if (situation != QLatin1String("no tool") && situation != QLatin1String("no folder")) {
        QVERIFY(writeFile(tool));
    }
    if (situation == QLatin1String("tool writable"))
        QVERIFY(QFile::setPermissions(tool, QFileDevice::Permissions(0x6666)));
    if (situation == QLatin1String("folder writable"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    // The interpreter path points at a file in the box that is never created, so the launcher
    // reports FileNotFound.
    const QString interpreter = situation == QLatin1String("no interpreter")
                                    ? box.filePath(QStringLiteral("perl"))
                                    : QString::fromLatin1(ToolInterpreter);

    const ToolLauncher launcher(tool, interpreter);

    QCOMPARE(launcher.problem(), problem);
}

// The program is /usr/bin/perl. The first argument is a path under /proc/self/fd/ that ends in
// /exiftool, and heldFolder resolves to the box itself. Next comes -config with an empty value,
// then the caller's own arguments.
void ToolLauncherTest::arguments_nameTheToolThroughTheHeldFolderWithConfigurationOff()
{
    QTemporaryDir box;
    QVERIFY(writeFile(box.filePath(QStringLiteral("exiftool"))));
    const ToolLauncher launcher(box.filePath(QStringLiteral("exiftool")));
    QCOMPARE(launcher.problem(), 0);
    QCOMPARE(launcher.program(), QStringLiteral("/usr/bin/perl"));
    const QStringList arguments = launcher.arguments({QStringLiteral("-ver")});
    QCOMPARE(arguments.mid(1), (QStringList{QStringLiteral("-config"), QString(), "-ver"}));
    QVERIFY2(arguments.first().startsWith(QLatin1String("/proc/self/fd/")),
             qPrintable(arguments.first()));
    QVERIFY(arguments.first().endsWith(QLatin1String("/exiftool")));
    QCOMPARE(QFileInfo(launcher.heldFolder()).canonicalFilePath(),
             QFileInfo(box.path()).canonicalFilePath());
}

void ToolLauncherTest::environment_carriesNothingForPerl()
{
    QTemporaryDir box;
    // The script writes its whole environment into a file beside itself, so the test can read what
    // the tool was given.
    QVERIFY(writeFile(box.filePath(QStringLiteral("exiftool")),
                      "#!/bin/sh\nenv > \"$(dirname \"$0\")/environment\"\n"));
    qputenv("PERL5LIB", "/planted");
    qputenv("PERL5OPT", "-MPlanted");
    qputenv("PANTILO_KEPT", "yes");
    const ToolLauncher launcher(box.filePath(QStringLiteral("exiftool")));
    QProcess process;
    launcher.prepare(process, false);
    process.start(launcher.program(), launcher.arguments({}));
    QVERIFY(process.waitForFinished(10000));
    // The planted variables are removed once the process has run, so later tests do not inherit
    // them.
    qunsetenv("PERL5LIB");
    qunsetenv("PERL5OPT");
    qunsetenv("PANTILO_KEPT");
    QFile environment(box.filePath(QStringLiteral("environment")));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    const QByteArray variables = environment.readAll();
    // The unrelated variable passes through while no variable containing PERL remains.
    QVERIFY(variables.contains("PANTILO_KEPT=yes"));
    QVERIFY2(!variables.contains("PERL"), variables.constData());
}

void ToolLauncherTest::processArguments_takeAnArgumentFileOnlyForNamesThatAreNotUtf8()
{
    QTemporaryDir box;
    QVERIFY(writeFile(box.filePath(QStringLiteral("exiftool"))));
    const ToolLauncher launcher(box.filePath(QStringLiteral("exiftool")));
    const QStringList plain{QStringLiteral("-tagsFromFile"), QStringLiteral("Ærø.jpg"),
                            QStringLiteral("Ærø_0001.jpg")};
    QCOMPARE(ToolProcessArguments(launcher, plain).list(), launcher.arguments(plain));

    // Byte 0xff is not valid UTF-8, so these names take the argument-file path instead of the
    // plain list.
    const QStringList odd{QStringLiteral("-tagsFromFile"), pathFromNative("caf\xff.jpg"),
                          pathFromNative("caf\xff_0001.jpg")};
    QString fileName;
    {
        const ToolProcessArguments arguments(launcher, odd);
        const QStringList list = arguments.list();
        // The two caller arguments are replaced by "-@" and a file in the held folder, giving five
        // entries. That file holds each argument's raw bytes on its own line.
        QCOMPARE(list.size(), 5);
        QCOMPARE(list.at(3), QStringLiteral("-@"));
        fileName = list.at(4);
        QVERIFY(fileName.startsWith(launcher.heldFolder() + u'/'));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("-tagsFromFile\ncaf\xff.jpg\ncaf\xff_0001.jpg\n"));
    }
    // The inner block has ended here, so ToolProcessArguments is destroyed, and its argument file
    // must be gone from the folder.
    QCOMPARE(QDir(box.path()).entryList(QDir::Files), QStringList{QStringLiteral("exiftool")});
}

void ToolLauncherTest::memoryLimit_endsAToolThatWouldTakeMore_data()
{
    QTest::addColumn<int>("megabytesTaken");
    QTest::addColumn<QString>("reason");

    // An empty reason means the copy is expected to succeed.
    QTest::newRow("within the limit") << 1 << QString();
    QTest::newRow("beyond the limit") << 400 << "the tool ran out of memory";
}

// A tool that would take more memory than its processes may ends with Perl's own message,
// and its copy is reported as such.
void ToolLauncherTest::memoryLimit_endsAToolThatWouldTakeMore()
{
    QFETCH(int, megabytesTaken);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("exiftool"));
    // The Perl script builds a string of the given number of megabytes. 1 MB stays under the
    // limit, while 400 MB exceeds the 128 MB set below.
    QVERIFY(
        writeFile(tool, "my $taken = 'x' x (" + QByteArray::number(megabytesTaken)
                            + " * 1024 * 1024); print length($taken) > 0 ? \"taken\\n\" : '';\n"));
    ToolLauncher launcher(tool);
    QCOMPARE(launcher.problem(), 0);
    // The default limit is at least 256 MB, so the test lowers it to make the 400 MB case fail
    // reliably.
    QVERIFY(launcher.memoryLimit() >= 256 * 1024 * 1024);
    launcher.setMemoryLimit(128 * 1024 * 1024);
    CommandWait wait([] {});
    CopyReport report;

    report.result =
        runToolProcess(launcher, {QStringLiteral("/out/a_0001.jpg")}, wait, &report.output);

    QCOMPARE(copyFailureReason(report, QStringLiteral("/out/a_0001.jpg"), reason.isEmpty(), true),
             reason);
}

QTEST_GUILESS_MAIN(ToolLauncherTest)
#include "tst_toollauncher.moc"
