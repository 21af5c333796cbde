#include "app/window/qtdialogs.h"
#include "app/window/windowstopsignals.h"
#include "tests/support/mainwindowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <signal.h>
#include <unistd.h>

// A stop signal while the window program shows a modal dialog: its own process, since a
// process catches one stop signal and ends on the second.
class WindowStopDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void stopSignal_closesTheQuestionAndTheDialogsThatFollow();
};

// The question in front is closed unanswered and the window closes; the task that asked it
// goes on to its next step and may still show a message, which is closed as well. Real
// dialogs: they are what the signal has to close.
void WindowStopDialogsTest::stopSignal_closesTheQuestionAndTheDialogsThatFollow()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    form->show();
    pantilo::WindowStopSignals stopSignals;
    stopSignals.setWindow(form.get());
    pantilo::QtDialogs dialogs(form.get());
    // A bound, so that a dialog left open fails the test instead of holding it forever.
    int dialogsLeftOpen = 0;
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogsLeftOpen;
            dialog->reject();
        }
    });
    rescue.start(10000);
    QTimer::singleShot(0, form.get(), [] { ::kill(::getpid(), SIGTERM); });

    QVERIFY(!dialogs.askYesNo(QStringLiteral("Replace the pieces?"), QStringLiteral("Pantilo")));
    QVERIFY(form->isClosing());
    dialogs.message(QStringLiteral("Stopped after 3 of 120 pieces."), QStringLiteral("Pantilo"),
                    pantilo::MessageIcon::None);

    QCOMPARE(dialogsLeftOpen, 0);
    QVERIFY(!form->isVisible());
}

QTEST_MAIN(WindowStopDialogsTest)
#include "tst_windowstopdialogs.moc"
