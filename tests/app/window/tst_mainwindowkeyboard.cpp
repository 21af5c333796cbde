/*
 * Checks how the main window behaves from the keyboard: Enter on a focused push button, the Tab
 * order, captions with mnemonics and their accessible names, Alt-key mnemonics, and the two ways
 * of opening the output folder. Each test builds its own MainWindowFixture and opens a window
 * through it. The results are read from the dialogs the fixture records in fixture.dialogs.shown,
 * not from real dialogs. Tests that send keys first go through activeWindow, and a window that
 * never becomes active fails at QVERIFY(form) before any key is sent. Each data-driven slot has a
 * _data slot that QTest runs first to supply its rows.
 */
#include "tests/support/mainwindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using pantilo::MainWindow;

namespace {

// An active window, as a user at the keyboard has it: shortcuts and focus need one.
std::unique_ptr<MainWindow> activeWindow(MainWindowFixture& fixture)
{
    auto form = fixture.open();
    form->show();
    form->activateWindow();
    // If the window does not become active within the wait, the window is destroyed and nullptr is
    // returned, so the caller's QVERIFY fails instead of sending keys to an inactive window.
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    return form;
}

// Gives the object name of the widget that has the application's focus, or an empty string when no
// widget has it, so tests can compare focus by name.
QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

} // namespace

class MainWindowKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void enterOnFocusedButton_pressesIt_data();
    void enterOnFocusedButton_pressesIt();
    void tab_followsTheLayout();
    void captions_showPlainTextAndKeepTheirNames_data();
    void captions_showPlainTextAndKeepTheirNames();
    void mnemonics_reachTheirControls_data();
    void mnemonics_reachTheirControls();
    void openOutputFolder_data();
    void openOutputFolder();
};

void MainWindowKeyboardTest::enterOnFocusedButton_pressesIt_data()
{
    // Each row names the button's object name, the key to send, and the first dialog expected.
    // Only a message's text is part of the expected value: "message:Done." needs that text, while
    // "files:" checks the dialog's kind alone.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown"); // the first dialog's kind: text of a message
    QTest::newRow("Return on Start Splitting")
        << "PushButton2" << int(Qt::Key_Return) << "message:Done.";
    QTest::newRow("keypad Enter on Start Splitting")
        << "PushButton2" << int(Qt::Key_Enter) << "message:Done.";
    QTest::newRow("Return on Add Image File(s)")
        << "PushButton1" << int(Qt::Key_Return) << "files:";
    QTest::newRow("Return on the folder button")
        << "PushButton3" << int(Qt::Key_Return) << "folder:";
}

// A push button with the focus is pressed by Enter as by Space; the run it starts on Start
// Splitting is the usual one, ending with "Done.".
void MainWindowKeyboardTest::enterOnFocusedButton_pressesIt()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, shown);
    MainWindowFixture fixture;
    // Points TEMP at the fixture's box, so temporary files made under TEMP during the run stay
    // inside the box.
    qputenv("TEMP", fixture.box.path().toLocal8Bit());
    QDir().mkpath(fixture.box.path(QStringLiteral("out")));
    const auto form = activeWindow(fixture);
    QVERIFY(form);
    // One input image and an existing output folder give a run started from Start Splitting an
    // input and a place to write.
    control<pantilo::FileListView>(*form, "ListView1")
        ->addListEntry(fixture.box.writeImage(QStringLiteral("in/pic.png"), 30, 20));
    control<QLineEdit>(*form, "Text3")->setText(fixture.box.path(QStringLiteral("out")));
    auto* pushButton = form->findChild<QPushButton*>(button);
    // The focus is set as if by Tab, and the QCOMPARE below confirms it arrived, so a failure is
    // put down to focus rather than to key handling.
    pushButton->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), pushButton);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QVERIFY(!fixture.dialogs.shown.isEmpty());
    const FakeDialogs::Shown& first = fixture.dialogs.shown.first();
    // Builds kind, a colon, and the text only for messages. For example, kind "message" with text
    // "Done." gives "message:Done.", and kind "folder" gives "folder:".
    QCOMPARE(first.kind + u':' + (first.kind == QLatin1String("message") ? first.text : QString()),
             shown);
}

// Tab goes left to right and top to bottom through what takes the focus, and back round.
void MainWindowKeyboardTest::tab_followsTheLayout()
{
    MainWindowFixture fixture;
    const auto form = activeWindow(fixture);
    QVERIFY(form);
    // Choosing JPG enables the quality field Text4, which is disabled at start-up otherwise and
    // would then be left out of the Tab order.
    control<QRadioButton>(*form, "Option2")->click(); // the quality field takes the focus
    control<pantilo::FileListView>(*form, "ListView1")->setFocus(Qt::TabFocusReason);
    // The order starts at ListView1. The loop stops when focus returns to that first name, so a
    // cycle of 16 stops records 16 names. If focus never comes back, the loop ends after 20
    // presses and the comparison fails on the longer list.
    QStringList order{focusName()};
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (focusName() == order.first())
            break;
        order << focusName();
    }
    // The format options are one stop (the arrow keys move among them), as Qt has it.
    const QStringList layout{"ListView1",   "PushButton1", "PushButton4", "PushButton5",
                             "PushButton6", "txtRows",     "txtCols",     "Option4",
                             "Text5",       "Option1",     "Check1",      "Text4",
                             "PushButton7", "Text3",       "PushButton3", "PushButton2"};
    QCOMPARE(order, layout);
}

void MainWindowKeyboardTest::captions_showPlainTextAndKeepTheirNames_data()
{
    // The index picks among widgets that share an object name. "Label1" is both the Rows and the
    // Columns label, at indexes 0 and 1.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("add files") << "PushButton1" << 0 << "Add Image File(s)";
    QTest::newRow("add folder") << "PushButton4" << 0 << "Add All Image File(s) In Folder";
    QTest::newRow("clear") << "PushButton5" << 0 << "Clear List";
    QTest::newRow("samples") << "PushButton6" << 0 << "Load Sample/Example Files";
    QTest::newRow("start") << "PushButton2" << 0 << "Start Splitting";
    QTest::newRow("BMP") << "Option1" << 0 << "Save as BMP";
    QTest::newRow("JPG") << "Option2" << 0 << "Save as JPG";
    QTest::newRow("PNG") << "Option3" << 0 << "Save as PNG";
    QTest::newRow("rows") << "Label1" << 0 << "Rows:";
    QTest::newRow("columns") << "Label1" << 1 << "Columns:";
    QTest::newRow("quality") << "Label2" << 0 << "JPG Quality (1 - 100):";
    QTest::newRow("rows and columns") << "Option4" << 0 << "Rows and columns";
    QTest::newRow("piece size") << "Option5" << 0 << "Piece size";
    QTest::newRow("overlap") << "Label3" << 0 << "Overlap:";
    QTest::newRow("output frame") << "Frame2" << 0 << "Save To This Folder";
}

// A mnemonic adds an underline only: the text shown and the name assistive tools announce
// stay the plain caption, and each letter is used once.
void MainWindowKeyboardTest::captions_showPlainTextAndKeepTheirNames()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, text);
    MainWindowFixture fixture;
    const auto form = fixture.open();
    const QWidget* widget = form->findChildren<QWidget*>(name).at(index);
    QString caption;
    // The raw caption comes from the button's text, the label's text or the group box's title,
    // depending on the widget's type.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        caption = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        caption = label->text();
    else
        caption = qobject_cast<const QGroupBox*>(widget)->title();
    QCOMPARE(shownText(caption), text);
    // Exactly one '&' in the raw caption means a single mnemonic marker. The plain text from
    // shownText and the accessible name must both lack that marker.
    QCOMPARE(caption.count(u'&'), 1);
    QCOMPARE(widget->accessibleName(), text);
}

void MainWindowKeyboardTest::mnemonics_reachTheirControls_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");  // the control that takes the focus; "" a button
    QTest::addColumn<QString>("dialog"); // the kind of dialog opened, if any
    // Button rows leave focus empty and expect a dialog kind. Field and option rows name the
    // control that must take the focus and expect no dialog.
    QTest::newRow("Alt+A adds files") << int(Qt::Key_A) << ""
                                      << "files";
    QTest::newRow("Alt+D imports a folder") << int(Qt::Key_D) << ""
                                            << "input";
    QTest::newRow("Alt+S starts splitting") << int(Qt::Key_S) << ""
                                            << "message";
    QTest::newRow("Alt+R goes to the rows") << int(Qt::Key_R) << "txtRows"
                                            << "";
    QTest::newRow("Alt+O goes to the columns") << int(Qt::Key_O) << "txtCols"
                                               << "";
    QTest::newRow("Alt+Z chooses the piece size") << int(Qt::Key_Z) << "Option5"
                                                  << "";
    QTest::newRow("Alt+U chooses rows and columns") << int(Qt::Key_U) << "Option4"
                                                    << "";
    QTest::newRow("Alt+V goes to the overlap") << int(Qt::Key_V) << "Text5"
                                               << "";
    QTest::newRow("Alt+P chooses PNG") << int(Qt::Key_P) << "Option3"
                                       << "";
    QTest::newRow("Alt+Q goes to the quality") << int(Qt::Key_Q) << "Text4"
                                               << "";
    QTest::newRow("Alt+F goes to the output folder") << int(Qt::Key_F) << "Text3"
                                                     << "";
}

void MainWindowKeyboardTest::mnemonics_reachTheirControls()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(QString, dialog);
    MainWindowFixture fixture;
    const auto form = activeWindow(fixture);
    QVERIFY(form);
    control<QRadioButton>(*form, "Option2")->click(); // the quality field takes the focus

    // The key goes to the window itself with Alt held, so the window's mnemonic handling has to
    // find the control.
    QTest::keyClick(form.get(), Qt::Key(key), Qt::AltModifier);

    // Focus is checked only on rows that name a control, because button rows have no focus to
    // check.
    if (!focus.isEmpty())
        QCOMPARE(focusName(), focus);
    // A button pressed by its mnemonic shows itself pressed for a moment, then clicks.
    const auto firstDialog = [&] {
        return fixture.dialogs.shown.isEmpty() ? QString() : fixture.dialogs.shown.first().kind;
    };
    // Polls for up to 2000 ms so the delayed click of a button mnemonic can open its dialog. An
    // empty expected kind matches a window that showed no dialog.
    QTRY_COMPARE_WITH_TIMEOUT(firstDialog(), dialog, 2000);
    // The Alt+P row also waits for the window to report PNG as the chosen format.
    if (focus == QLatin1String("Option3"))
        QTRY_VERIFY_WITH_TIMEOUT(form->saveAsPng(), 2000);
}

void MainWindowKeyboardTest::openOutputFolder_data()
{
    // Rows choose between the shortcut and the menu action, whether the output folder is created
    // first, and whether the fake file manager starts.
    QTest::addColumn<bool>("byShortcut");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("fileManagerStarts");
    QTest::newRow("context menu") << false << true << true;
    QTest::newRow("Ctrl+Shift+O") << true << true << true;
    QTest::newRow("a folder that is not there") << true << false << true;
    QTest::newRow("no file manager") << true << true << false;
}

// The output folder is shown in the desktop's file manager, from the list's context menu
// (beside Preview Grid) or by its shortcut; one that does not exist is said so.
void MainWindowKeyboardTest::openOutputFolder()
{
    QFETCH(bool, byShortcut);
    QFETCH(bool, folderExists);
    QFETCH(bool, fileManagerStarts);
    MainWindowFixture fixture;
    // This is set on the fake dialogs before the window opens, so the first attempt to start the
    // file manager already gets the chosen result.
    fixture.dialogs.fileManagerStarts = fileManagerStarts;
    const auto form = activeWindow(fixture);
    QVERIFY(form);
    const QString folder = fixture.box.path(QStringLiteral("pieces"));
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    control<QLineEdit>(*form, "Text3")->setText(folder);
    // The list's context menu is its actions: exactly two, Preview Grid then Open Output Folder.
    // The second must be enabled even when the folder is missing.
    const QList<QAction*> menu = control<pantilo::FileListView>(*form, "ListView1")->actions();
    QCOMPARE(menu.size(), 2);
    QCOMPARE(menu.at(0)->text(), QStringLiteral("Preview Grid"));
    QCOMPARE(menu.at(1)->text(), QStringLiteral("Open Output Folder"));
    QVERIFY(menu.at(1)->isEnabled());

    if (byShortcut)
        QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    else
        menu.at(1)->trigger();

    // One dialog is recorded when the file manager starts, and two when it does not. In that case
    // the last one carries the "No file manager" text with the folder's path.
    QCOMPARE(fixture.dialogs.shown.size(), fileManagerStarts ? 1 : 2);
    const FakeDialogs::Shown& shown = fixture.dialogs.shown.first();
    if (!fileManagerStarts) {
        QCOMPARE(fixture.dialogs.shown.last().text,
                 QStringLiteral("No file manager could be started to show \"%1\".").arg(folder));
    }
    // An existing folder yields an "open" entry holding the folder path. A missing one yields a
    // titled message saying it does not exist.
    if (folderExists) {
        QCOMPARE(shown.kind, QStringLiteral("open"));
        QCOMPARE(shown.text, folder);
    } else {
        QCOMPARE(shown.kind, QStringLiteral("message"));
        QCOMPARE(shown.text,
                 QStringLiteral("The output folder \"%1\" does not exist.").arg(folder));
        QCOMPARE(shown.title, QStringLiteral("Pantilo"));
    }
}

// QTEST_MAIN supplies main(), creating the application object and running every private slot. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainWindowKeyboardTest)
#include "tst_mainwindowkeyboard.moc"
