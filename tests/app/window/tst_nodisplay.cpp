/*
 * Runs the built program as a child process with every display variable removed and HOME pointed
 * at a sandbox, then checks its exit code, its standard error and that no settings folder
 * appeared. Anything that would need a window must fail with exit code 2 and a single line naming
 * pantilo --split, while --help exits 0 without that line.
 */
#include "tests/support/sandbox.h"

#include <QProcess>
#include <QTest>

// The built program started as from a shell on a machine without a display: no DISPLAY, no
// WAYLAND_DISPLAY, no Qt platform chosen. HOME is the sandbox, so nothing of the user's is
// read or written.
class NoDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void withoutDisplay_data();
    void withoutDisplay();
};

void NoDisplayTest::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("hint"); // the one line that tells about --split
    QTest::newRow("no arguments") << QStringList() << 2 << true;
    QTest::newRow("files to open") << QStringList{QStringLiteral("a.jpg")} << 2 << true;
    QTest::newRow("a Qt option that needs a window")
        << QStringList{QStringLiteral("-reverse")} << 2 << true;
    QTest::newRow("the command line's help") << QStringList{QStringLiteral("--help")} << 0 << false;
}

void NoDisplayTest::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, hint);
    SandBox box;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing QT_QPA_PLATFORM keeps a platform chosen in the test's own environment from reaching
    // the child.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), box.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), box.path(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(box.path());

    process.start(QStringLiteral(PANTILO_PROGRAM), arguments);

    // The wait is bounded at 30 seconds, so a program that waits for a display fails the test
    // instead of hanging it.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (hint) {
        // Standard error must hold exactly one line.
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.startsWith(QLatin1String("pantilo: no display")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("pantilo --split")), qPrintable(err));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    } else {
        QVERIFY2(!err.contains(QLatin1String("no display")), qPrintable(err));
    }
    // No Vendrik folder under XDG_CONFIG_HOME, so no settings were written.
    QVERIFY(!QFileInfo::exists(box.path(QStringLiteral("config/Vendrik"))));
}

QTEST_GUILESS_MAIN(NoDisplayTest)
#include "tst_nodisplay.moc"
