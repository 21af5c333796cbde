/*
 * Tests of the main window's fields and options. Each test opens the window through the fixture,
 * mostly with an in-memory settings store, and empties the store's record of writes once setup is
 * done. It then clicks or types and compares the exact ordered key/value writes, the controls'
 * state and the window's accessors. Opening a second window from the same store stands for the
 * next start, so what the first window wrote is what the second restores. Folder dialog answers
 * are queued on the fixture's dialogs beforehand, and the dialogs shown are read back afterwards.
 */
#include "tests/support/mainwindowfixture.h"
#include "tests/support/memorysettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using Write = QPair<QString, QString>;
using Writes = QList<Write>;

// Each slot builds its own fixture and settings, so no state passes from one test to the next.
class MainWindowFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void typing_savesEachChange_data();
    void typing_savesEachChange();
    void formatOptions_switchQualityAndSavePairs();
    void pngOption_savedAndRestoredAtTheNextStart();
    void losslessChoice_goesWithJpgGreysTheQualityAndIsRemembered();
    void pieceSizeChoice_swapsTheFieldsAndTheirKeys();
    void pieceSizeAndOverlap_restoredAtTheNextStart();
    void outputFolderButton_data();
    void outputFolderButton();
};

// Each row names a line edit by object name, which is also the key its text is saved under, as the
// expected writes show.
void MainWindowFieldsTest::typing_savesEachChange_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("rows") << "txtRows";
    QTest::newRow("columns") << "txtCols";
    QTest::newRow("output folder") << "Text3";
    QTest::newRow("quality") << "Text4";
}

// Typing "12" into the emptied field stores "1", then "12"; deleting both stores "1", "".
void MainWindowFieldsTest::typing_savesEachChange()
{
    QFETCH(QString, field);
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto form = fixture.open(settings);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(control<QRadioButton>(*form, "Option2"),
                      Qt::LeftButton); // the quality field takes input
    auto* edit = form->findChild<QLineEdit*>(field);
    // Clearing the field may itself store an empty value, so the record of writes is emptied only
    // after it; only the four typed changes are compared.
    edit->clear();
    settings.writes.clear();

    // Key clicks go to the focused edit, so focus is set before typing.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);

    const Writes expected{{field, "1"}, {field, "12"}, {field, "1"}, {field, ""}};
    QCOMPARE(settings.writes, expected);
}

// Choosing JPG enables the quality field and writes the old pair Option1 "0", Option2 "1". Going
// back to BMP disables the field but keeps its text "300" and writes the pair the other way round.
// Option3 is not written by this switch.
void MainWindowFieldsTest::formatOptions_switchQualityAndSavePairs()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto form = fixture.open(settings);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    settings.writes.clear();

    QTest::mouseClick(control<QRadioButton>(*form, "Option2"), Qt::LeftButton);
    QVERIFY(control<QLineEdit>(*form, "Text4")->isEnabled());
    QVERIFY(!form->saveAsBmp());
    QCOMPARE(settings.writes, (Writes{{"Option1", "0"}, {"Option2", "1"}}));

    // The text is set before the writes are emptied, so its own save of "300" is not part of the
    // compared list.
    control<QLineEdit>(*form, "Text4")->setText(QStringLiteral("300"));
    settings.writes.clear();
    QTest::mouseClick(control<QRadioButton>(*form, "Option1"), Qt::LeftButton);
    QVERIFY(!control<QLineEdit>(*form, "Text4")->isEnabled());
    QCOMPARE(control<QLineEdit>(*form, "Text4")->text(), QStringLiteral("300"));
    QVERIFY(!control<QRadioButton>(*form, "Option2")->isChecked());
    QCOMPARE(settings.writes, (Writes{{"Option1", "1"}, {"Option2", "0"}}));
}

// The lossless choice is open with JPG only, greys the quality it makes of no use, reaches the
// run's options, and is kept under a key of its own for the next start.
void MainWindowFieldsTest::losslessChoice_goesWithJpgGreysTheQualityAndIsRemembered()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    auto form = fixture.open(settings);
    auto* const lossless = control<QCheckBox>(*form, "Check1");
    // With the format the window opens on, the box is greyed and unticked, and the run's options
    // agree.
    QVERIFY(!lossless->isEnabled() && !lossless->isChecked());
    QVERIFY(!form->options().losslessJpeg);

    control<QRadioButton>(*form, "Option2")->click();
    QVERIFY(lossless->isEnabled());
    lossless->click();
    QVERIFY(!control<QLineEdit>(*form, "Text4")->isEnabled());
    QVERIFY(form->options().losslessJpeg);
    // The tick is stored as "1" under LosslessJpeg at once, not when the window closes.
    QCOMPARE(settings.value(QStringLiteral("LosslessJpeg"), {}), QStringLiteral("1"));
    // Leaving JPG for PNG greys the box but leaves it ticked, which is what the next start shows.
    control<QRadioButton>(*form, "Option3")->click();
    QVERIFY(!lossless->isEnabled());

    // The first window is destroyed before the second opens from the same store, as at a real
    // restart.
    form.reset();
    const auto next = fixture.open(settings);
    QVERIFY(control<QCheckBox>(*next, "Check1")->isChecked());
    QVERIFY(!control<QCheckBox>(*next, "Check1")->isEnabled()); // PNG was left chosen
}

// PNG takes no quality; its key is written when it is chosen and when it is left, the
// older pair saying that neither BMP nor JPG is chosen.
void MainWindowFieldsTest::pngOption_savedAndRestoredAtTheNextStart()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    {
        const auto form = fixture.open(settings);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // JPG is chosen first so that the PNG click leaves JPG. The writes are emptied after it,
        // so only the switch's three writes are compared.
        QTest::mouseClick(control<QRadioButton>(*form, "Option2"), Qt::LeftButton);
        settings.writes.clear();

        QTest::mouseClick(control<QRadioButton>(*form, "Option3"), Qt::LeftButton);

        QVERIFY(!control<QLineEdit>(*form, "Text4")->isEnabled());
        QVERIFY(form->saveAsPng() && !form->saveAsBmp());
        QCOMPARE(settings.writes, (Writes{{"Option1", "0"}, {"Option2", "0"}, {"Option3", "1"}}));
    }
    settings.writes.clear();
    const auto next = fixture.open(settings);
    QVERIFY(control<QRadioButton>(*next, "Option3")->isChecked());
    QVERIFY(!control<QLineEdit>(*next, "Text4")->isEnabled());
    QVERIFY(next->saveAsPng());
    // Restoring PNG reports no error to the dialogs.
    QCOMPARE(fixture.dialogs.errorReports(), QStringList());

    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.get()));
    settings.writes.clear();
    // Leaving PNG writes Option3 "0" as well, unlike a switch between BMP and JPG alone.
    QTest::mouseClick(control<QRadioButton>(*next, "Option1"), Qt::LeftButton);
    QVERIFY(!next->saveAsPng());
    QCOMPARE(settings.writes, (Writes{{"Option1", "1"}, {"Option2", "0"}, {"Option3", "0"}}));
}

// "Piece size" shows the width and height in the two fields and keeps them under keys of
// their own; "Rows and columns" brings the rows and columns back untouched.
void MainWindowFieldsTest::pieceSizeChoice_swapsTheFieldsAndTheirKeys()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto form = fixture.open(settings);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* first = control<QLineEdit>(*form, "txtRows");
    auto* second = control<QLineEdit>(*form, "txtCols");
    first->setText(QStringLiteral("4"));
    second->setText(QStringLiteral("5"));
    settings.writes.clear();

    // Option5 is the piece size choice; Option4 brings back rows and columns.
    QTest::mouseClick(control<QRadioButton>(*form, "Option5"), Qt::LeftButton);

    QVERIFY(form->cutsByPieceSize());
    QCOMPARE(shownText(control<QLabel>(*form, "Label1", 0)->text()), QStringLiteral("Width:"));
    QCOMPARE(shownText(control<QLabel>(*form, "Label1", 1)->text()), QStringLiteral("Height:"));
    // No piece width is stored yet, so the first field shows 1024 in place of the "4" typed as
    // rows.
    QCOMPARE(first->text(), QStringLiteral("1024"));
    // The rows stay "4" behind the swapped field, so switching back can restore them untouched.
    QCOMPARE(form->rowsText(), QStringLiteral("4"));
    QVERIFY(settings.writes.contains(Write{"PieceSizeOption", "1"}));
    settings.writes.clear();
    first->setText(QStringLiteral("300"));
    control<QLineEdit>(*form, "Text5")->setText(QStringLiteral("16"));
    // While cutting by piece size, the first field saves under PieceWidth, not txtRows, and Text5
    // saves under Overlap.
    QCOMPARE(settings.writes, (Writes{{"PieceWidth", "300"}, {"Overlap", "16"}}));
    QCOMPARE(form->pieceWidthText(), QStringLiteral("300"));
    QCOMPARE(form->pieceHeightText(), QStringLiteral("1024"));
    QCOMPARE(form->overlapText(), QStringLiteral("16"));

    QTest::mouseClick(control<QRadioButton>(*form, "Option4"), Qt::LeftButton);

    QVERIFY(!form->cutsByPieceSize());
    QCOMPARE(shownText(control<QLabel>(*form, "Label1", 0)->text()), QStringLiteral("Rows:"));
    QCOMPARE(first->text(), QStringLiteral("4"));
    QCOMPARE(second->text(), QStringLiteral("5"));
    QCOMPARE(form->pieceWidthText(), QStringLiteral("300"));
    // The rows key still holds "4", since nothing written in piece size mode went under it.
    QCOMPARE(settings.value("txtRows", {}), QStringLiteral("4"));
    QCOMPARE(settings.value("PieceSizeOption", {}), QStringLiteral("0"));
}

void MainWindowFieldsTest::pieceSizeAndOverlap_restoredAtTheNextStart()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    {
        const auto form = fixture.open(settings);
        control<QRadioButton>(*form, "Option5")->click();
        control<QLineEdit>(*form, "txtCols")->setText(QStringLiteral("256"));
        control<QLineEdit>(*form, "Text5")->setText(QStringLiteral("8"));
    }
    const auto next = fixture.open(settings);
    QCOMPARE(fixture.dialogs.errorReports(), QStringList());
    QVERIFY(control<QRadioButton>(*next, "Option5")->isChecked());
    // Only the width and the overlap were typed, so the height field still shows 1024 at the next
    // start.
    QCOMPARE(control<QLineEdit>(*next, "txtRows")->text(), QStringLiteral("1024"));
    QCOMPARE(control<QLineEdit>(*next, "txtCols")->text(), QStringLiteral("256"));
    QCOMPARE(control<QLineEdit>(*next, "Text5")->text(), QStringLiteral("8"));
    QCOMPARE(shownText(control<QLabel>(*next, "Label1", 1)->text()), QStringLiteral("Height:"));
    // The store returns the default "3", so txtCols was never written: the 256 went under the
    // width's own key.
    QCOMPARE(settings.value("txtCols", "3"), QStringLiteral("3"));
}

void MainWindowFieldsTest::outputFolderButton_data()
{
    QTest::addColumn<QString>("lastFolder"); // "" = never imported
    QTest::addColumn<QString>("chosen");     // "" = cancelled
    QTest::addColumn<QString>("expected");
    // Cancelling leaves the field at the stored "/start/". A chosen folder, even the root "/" or a
    // name with a comma, is taken whole.
    QTest::newRow("cancelled") << "/last"
                               << ""
                               << "/start/";
    QTest::newRow("the root") << "/last"
                              << "/"
                              << "/";
    // With no LastFolder stored, the browser is handed an empty start folder.
    QTest::newRow("a folder") << ""
                              << "/data/Out"
                              << "/data/Out";
    QTest::newRow("a folder with comma") << "/last"
                                         << "/data/a, b"
                                         << "/data/a, b";
}

// The browser opens at the folder of the last import, never at the output folder, and
// the import's folder is never written here.
void MainWindowFieldsTest::outputFolderButton()
{
    QFETCH(QString, lastFolder);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    MainWindowFixture fixture;
    MemorySettings settings;
    // Text3 is stored before opening so that the field starts at "/start/" and cancelling can show
    // it is kept.
    settings.values[QStringLiteral("Text3")] = QStringLiteral("/start/");
    if (!lastFolder.isEmpty())
        settings.values[QStringLiteral("LastFolder")] = lastFolder;
    const auto form = fixture.open(settings);
    settings.writes.clear();
    // The queued answer is what the next folder dialog returns; an empty string stands for cancel.
    fixture.dialogs.folderAnswers.enqueue(chosen);

    QTest::mouseClick(control<QPushButton>(*form, "PushButton3"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const FakeDialogs::Shown& browser = fixture.dialogs.shown.first();
    QCOMPARE(browser.kind, QStringLiteral("folder"));
    QCOMPARE(browser.text, QStringLiteral("Please select folder:"));
    // The extra value is the start folder, the stored LastFolder, and never the output folder in
    // Text3.
    QCOMPARE(browser.extra, lastFolder);
    QCOMPARE(control<QLineEdit>(*form, "Text3")->text(), expected);
    // Cancelling writes nothing; a choice writes exactly one pair, under Text3, and LastFolder is
    // never among the writes.
    const Writes expectedWrites = chosen.isEmpty() ? Writes{} : Writes{{"Text3", chosen}};
    QCOMPARE(settings.writes, expectedWrites);
}

QTEST_MAIN(MainWindowFieldsTest)
#include "tst_mainwindowfields.moc"
