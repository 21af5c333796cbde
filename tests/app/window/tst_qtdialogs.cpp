#include "app/window/qtdialogs.h"
#include "tests/support/mainwindowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QTest>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(pantilo::QtDialogs&)>)

using Show = std::function<void(pantilo::QtDialogs&)>;

// The real dialogs behind the seam, each closed as soon as it shows.
class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void everyDialog_takesTheWindowsFont_data();
    void everyDialog_takesTheWindowsFont();
};

void QtDialogsTest::everyDialog_takesTheWindowsFont_data()
{
    const QString title = QStringLiteral("Pantilo");
    QTest::addColumn<Show>("show");
    QTest::newRow("message") << Show([title](pantilo::QtDialogs& dialogs) {
        dialogs.message(QStringLiteral("Done."), title, pantilo::MessageIcon::Exclamation);
    });
    QTest::newRow("question") << Show([title](pantilo::QtDialogs& dialogs) {
        dialogs.askYesNo(QStringLiteral("Replace the pieces?"), title);
    });
    QTest::newRow("input box") << Show([title](pantilo::QtDialogs& dialogs) {
        dialogs.askForText(QStringLiteral("Enter file extension to load:"), title,
                           QStringLiteral("jpg"));
    });
    QTest::newRow("file dialog") << Show([](pantilo::QtDialogs& dialogs) {
        dialogs.openFileNames(QStringLiteral("Open"), QStringLiteral("Image Files (*.jpg)"));
    });
    QTest::newRow("folder browser") << Show([](pantilo::QtDialogs& dialogs) {
        dialogs.browseForFolder(QStringLiteral("Please select folder:"), QDir::tempPath());
    });
}

// A dialog is a window of its own, which would take the desktop's larger font; it takes the
// main window's instead, as the rest of the program's texts do.
void QtDialogsTest::everyDialog_takesTheWindowsFont()
{
    QFETCH(Show, show);
    MainWindowFixture fixture;
    const auto form = fixture.open();
    form->show();
    pantilo::QtDialogs dialogs(form.get());
    QFont shownFont;
    bool seen = false;
    // Polled, and bounded, so that a dialog left open fails the test instead of holding it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shownFont = dialog->font();
            seen = true;
            dialog->reject();
        }
    });
    closer.start(20);
    show(dialogs);
    QVERIFY(seen);
    QVERIFY(form->font() != QApplication::font()); // else the check tells nothing
    QCOMPARE(shownFont, form->font());
}

QTEST_MAIN(QtDialogsTest)
#include "tst_qtdialogs.moc"
