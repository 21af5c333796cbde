#include "app/window/windowstopsignals.h"
#include "engine/platform/stopsignals.h"
#include "tests/support/mainwindowfixture.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <signal.h>
#include <unistd.h>

// INT, TERM and HUP end the window program as closing its window does. The built program is
// run as a child process on Qt's offscreen platform; the run in progress is the window of
// this test, whose own process gets the signal.
class WindowStopSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void stopSignal_endsTheProgramAndRemovesItsToolFolder_data();
    void stopSignal_endsTheProgramAndRemovesItsToolFolder();
    // Last: it leaves this process with a stop signal caught.
    void termDuringRun_stopsTheRunAndClosesTheWindow();
};

void WindowStopSignalsTest::stopSignal_endsTheProgramAndRemovesItsToolFolder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("TERM (kill)") << int(SIGTERM);
    QTest::newRow("INT (Ctrl+C in its terminal)") << int(SIGINT);
    QTest::newRow("HUP (logout)") << int(SIGHUP);
}

void WindowStopSignalsTest::stopSignal_endsTheProgramAndRemovesItsToolFolder()
{
    QFETCH(int, signalNumber);
    SandBox box;
    box.fill({QStringLiteral("temp/")});
    const QString temp = box.path(QStringLiteral("temp"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), box.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), box.path(QStringLiteral("config")));
    environment.insert(QStringLiteral("TEMP"), temp);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(box.path());
    process.start(QStringLiteral(PANTILO_PROGRAM), QStringList());
    QVERIFY(process.waitForStarted());
    // The signals are caught before the tool folder is made.
    const QString toolFolder = QStringLiteral("pantilo-%1-").arg(process.processId());
    const auto entriesOfTemp = [&] {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!entriesOfTemp().isEmpty(), 30000);
    QVERIFY2(entriesOfTemp().first().startsWith(toolFolder), qPrintable(entriesOfTemp().first()));

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);

    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(entriesOfTemp(), QStringList());
}

// The signal comes a few pieces into the run: the run stops before its next piece, every
// piece under a final name is whole, and the window closes through its close path.
void WindowStopSignalsTest::termDuringRun_stopsTheRunAndClosesTheWindow()
{
    MainWindowFixture fixture;
    qputenv("TEMP", fixture.box.path().toLocal8Bit());
    QDir().mkpath(fixture.box.path(QStringLiteral("out")));
    const auto form = fixture.open();
    const int pictures = 20;
    for (int index = 1; index <= pictures; ++index)
        control<pantilo::FileListView>(*form, "ListView1")
            ->addListEntry(
                fixture.box.writeImage(QStringLiteral("in/pic%1.png").arg(index), 60, 40));
    control<QLineEdit>(*form, "Text3")->setText(fixture.box.path(QStringLiteral("out")));
    form->show();
    pantilo::WindowStopSignals stopSignals;
    stopSignals.setWindow(form.get());
    const QDir out(fixture.box.path(QStringLiteral("out")));
    QTimer signaller; // looks at the folder each time the run yields
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        if (out.entryList({QStringLiteral("*.bmp")}, QDir::Files).size() >= 3) {
            signaller.stop();
            ::kill(::getpid(), SIGTERM);
        }
    });
    signaller.start(0);

    QTest::mouseClick(control<QPushButton>(*form, "PushButton2"), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(form->isClosing(), 2000);
    QVERIFY(!form->isVisible());
    QVERIFY(stopSignals.caught());
    QCOMPARE(pantilo::caughtStopSignal(), int(SIGTERM));
    QVERIFY(!fixture.dialogs.messages().contains(QStringLiteral("Done.")));
    const QStringList pieces = out.entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(pieces.size() >= 3 && pieces.size() < 6 * pictures, qPrintable(pieces.join(u' ')));
    for (const QString& name : pieces) {
        if (name.startsWith(u'.'))
            continue; // a working file under a hidden name, which the next run removes
        QCOMPARE(QImage(out.filePath(name)).size(), QSize(20, 20));
    }
}

QTEST_MAIN(WindowStopSignalsTest)
#include "tst_windowstopsignals.moc"
