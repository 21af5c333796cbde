/*
 * Checks what the main window shows and saves when it opens. The inputs are values put into the
 * fixture's settings store, files written into the fixture's box, and the desktop-folder lookup
 * passed to open(). Each test prepares these, opens a window, then reads the widgets, the store's
 * contents afterwards, and the error reports the fixture's dialogs recorded. Error reports carry
 * the number of the start-up step that failed, so tests pin down which step failed and check that
 * later steps still ran. The constant absent is the default for store reads and a marker in data
 * rows, meaning a key that is unset or must stay unset.
 */
#include "tests/support/mainwindowfixture.h"

#include "app/window/twips.h"
#include "engine/host/apptitle.h"

#include <QBuffer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using pantilo::MainWindow;

namespace {
const QString absent = QStringLiteral("<absent>");
}

class MainWindowStartupTest : public QObject {
    Q_OBJECT

private slots:
    void emptyStore_opensWithDefaults();
    void storedOptions_selectFormat_data();
    void storedOptions_selectFormat();
    void storedPng_chosenUnlessAnOlderChoiceStands_data();
    void storedPng_chosenUnlessAnOlderChoiceStands();
    void storedTexts_restoredUnchanged_data();
    void storedTexts_restoredUnchanged();
    void desktopUnavailable_reportsStep11Only();
    void nonsenseStoreFile_opensWithDefaults_data();
    void nonsenseStoreFile_opensWithDefaults();
    void handPointerFile_data();
    void handPointerFile();
    void pointerSetting_showsCursor();
    void applicationIcon_fromProgramFolder();
    void sampleList_recordedOnlyWhileEmpty();
};

void MainWindowStartupTest::emptyStore_opensWithDefaults()
{
    // With an empty store the window opens without dialogs and with its defaults. These are 2
    // rows, 3 columns, quality 85 with the field disabled, BMP chosen, and the desktop folder as
    // output.
    MainWindowFixture fixture;
    const auto form = fixture.open();

    QCOMPARE(fixture.dialogs.shown.size(), 0);
    QCOMPARE(form->windowTitle(), QStringLiteral("Pantilo Software"));
    QCOMPARE(fixture.dialogs.applicationTitle(), QStringLiteral("Pantilo"));
    QCOMPARE(control<pantilo::FileListView>(*form, "ListView1")->columnCount(), 1);
    QCOMPARE(control<pantilo::FileListView>(*form, "ListView1")->headerItem()->text(0),
             QStringLiteral("Image Files"));
    // The single column's width is given in twips and converted with pixelsFromTwips, so the check
    // follows that conversion.
    QCOMPARE(control<pantilo::FileListView>(*form, "ListView1")->columnWidth(0),
             pantilo::pixelsFromTwips(7000));
    QCOMPARE(form->entryCount(), 0);
    QCOMPARE(control<QLineEdit>(*form, "txtRows")->text(), QStringLiteral("2"));
    QCOMPARE(control<QLineEdit>(*form, "txtCols")->text(), QStringLiteral("3"));
    QCOMPARE(control<QLineEdit>(*form, "Text4")->text(), QStringLiteral("85"));
    QVERIFY(!control<QLineEdit>(*form, "Text4")->isEnabled());
    QVERIFY(control<QRadioButton>(*form, "Option1")->isChecked());
    QVERIFY(!control<QRadioButton>(*form, "Option2")->isChecked());
    // The default output folder is the fixture's desktop path with a trailing '/' added.
    QCOMPARE(control<QLineEdit>(*form, "Text3")->text(), fixture.desktop() + u'/');
    QCOMPARE(control<pantilo::TextProgressBar>(*form, "ProgressBar1")->text(),
             QStringLiteral("Progress Bar"));

    // The two fields whose text changed during start-up saved it; nothing else was written.
    QCOMPARE(fixture.store.value(QStringLiteral("Text3"), absent), fixture.desktop() + u'/');
    QCOMPARE(fixture.store.value(QStringLiteral("Text4"), absent), QStringLiteral("85"));
    // Each of these keys must still read back as absent, proving start-up did not write it.
    for (const char* key :
         {"txtRows", "txtCols", "Option1", "Option2", "Option3", "LastFolder", "Extension"})
        QCOMPARE(fixture.store.value(QLatin1String(key), absent), absent);
}

void MainWindowStartupTest::storedOptions_selectFormat_data()
{
    // Rows give the stored Option1 and Option2 strings and the expected radio states. Then come
    // the step of the one error report, if any, and Option2's stored value after start-up.
    QTest::addColumn<QString>("option1");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<bool>("bmpSelected");
    QTest::addColumn<bool>("jpgSelected");
    QTest::addColumn<int>("reportedStep"); // 0: no report
    QTest::addColumn<QString>("option2Afterwards");

    QTest::newRow("BMP stored") << "1"
                                << "0" << true << false << 0 << "0";
    QTest::newRow("JPG stored") << "0"
                                << "1" << false << true << 0 << "1";
    // "True" and "-2.5" count as true and "false" and "0" as false, so stored values are read as
    // loose Booleans, not as exact strings.
    QTest::newRow("the word True") << "false"
                                   << "True" << false << true << 0 << "1";
    QTest::newRow("numbers not zero") << "0"
                                      << "-2.5" << false << true << 0 << "1";
    QTest::newRow("both zero selects none") << "0"
                                            << "0" << false << false << 0 << "0";
    // Option1 is left unset, so only Option2's unreadable "yes" matters. It is reported at step
    // 16, BMP stays chosen, and "yes" stays in the store.
    QTest::newRow("yes is no Boolean") << absent << "yes" << true << false << 16 << "yes";
    // An empty Option1 is reported at step 15, while Option2's "0" is still read and BMP stays
    // chosen.
    QTest::newRow("empty is no Boolean") << ""
                                         << "0" << true << false << 15 << "0";
    // With both stored as "1", JPG ends up chosen, so the later option overrides the earlier one.
    QTest::newRow("both selected, last wins") << "1"
                                              << "1" << false << true << 0 << "1";
}

void MainWindowStartupTest::storedOptions_selectFormat()
{
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(bool, bmpSelected);
    QFETCH(bool, jpgSelected);
    QFETCH(int, reportedStep);
    QFETCH(QString, option2Afterwards);
    MainWindowFixture fixture;
    // Comparing with absent lets a row leave Option1 out of the store altogether rather than store
    // an empty string.
    if (option1 != absent)
        fixture.store.setValue(QStringLiteral("Option1"), option1);
    fixture.store.setValue(QStringLiteral("Option2"), option2);

    const auto form = fixture.open();

    QCOMPARE(control<QRadioButton>(*form, "Option1")->isChecked(), bmpSelected);
    QCOMPARE(control<QRadioButton>(*form, "Option2")->isChecked(), jpgSelected);
    QCOMPARE(form->saveAsBmp(), bmpSelected);
    // The quality field is enabled only when JPG is the chosen format, as the rows' expectations
    // show.
    QCOMPARE(control<QLineEdit>(*form, "Text4")->isEnabled(), jpgSelected);
    const QStringList reports = fixture.dialogs.errorReports();
    QCOMPARE(reports.size(), reportedStep ? 1 : 0);
    if (reportedStep) {
        // The expected report joins the error name, the start-up routine with the step number, and
        // the support line. It uses "\r\n" after the error name and "\r\r" before the support
        // line.
        QCOMPARE(reports.first(),
                 QStringLiteral("Type mismatch\r\nin Pantilo2021/08/31.Form1.Form_Load at line %1")
                         .arg(reportedStep)
                     + QStringLiteral("\r\rPlease email screenshot of this message to ")
                     + pantilo::supportAddress());
    }
    // A value that cannot be read is left as it is until an option is clicked.
    QCOMPARE(fixture.store.value(QStringLiteral("Option2"), absent), option2Afterwards);
}

void MainWindowStartupTest::storedPng_chosenUnlessAnOlderChoiceStands_data()
{
    QTest::addColumn<QString>("option1");
    // Rows give the three stored option strings, the radio that must end up checked, and Option3's
    // stored value afterwards, with absent meaning the key is still unset.
    QTest::addColumn<QString>("option2");
    QTest::addColumn<QString>("option3");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("option3Afterwards");
    QTest::newRow("PNG stored") << "0"
                                << "0"
                                << "1"
                                << "Option3"
                                << "1";
    // A store without an Option3 key keeps JPG, and start-up adds no Option3 key.
    QTest::newRow("a store from before PNG") << "0"
                                             << "1" << absent << "Option2" << absent;
    // Choosing JPG at start-up saves the choice, PNG's key with it.
    QTest::newRow("JPG chosen later without PNG") << "0"
                                                  << "1"
                                                  << "1"
                                                  << "Option2"
                                                  << "0";
    // BMP is chosen from the start, so nothing is saved.
    QTest::newRow("BMP chosen later without PNG") << "1"
                                                  << "0"
                                                  << "1"
                                                  << "Option1"
                                                  << "1";
    // With Option3 stored as "0", BMP from Option1 stands and the store is left unchanged.
    QTest::newRow("PNG left") << "1"
                              << "0"
                              << "0"
                              << "Option1"
                              << "0";
}

// The store's file as the program writes it. A store from before PNG, or one where a
// program without PNG chose another format since, keeps its choice and gets no PNG key.
void MainWindowStartupTest::storedPng_chosenUnlessAnOlderChoiceStands()
{
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(QString, option3);
    QFETCH(QString, chosen);
    QFETCH(QString, option3Afterwards);
    MainWindowFixture fixture;
    // All three values are stored as the strings "0" or "1", the form the program itself writes.
    fixture.store.setValue(QStringLiteral("Option1"), option1);
    fixture.store.setValue(QStringLiteral("Option2"), option2);
    if (option3 != absent)
        fixture.store.setValue(QStringLiteral("Option3"), option3);

    const auto form = fixture.open();

    QCOMPARE(fixture.dialogs.errorReports(), QStringList());
    // Exactly one radio must be checked, the one the row names, and the other two must be clear.
    for (const char* option : {"Option1", "Option2", "Option3"})
        QCOMPARE(control<QRadioButton>(*form, option)->isChecked(),
                 chosen == QLatin1String(option));
    QCOMPARE(form->saveAsPng(), chosen == QLatin1String("Option3"));
    QCOMPARE(control<QLineEdit>(*form, "Text4")->isEnabled(), chosen == QLatin1String("Option2"));
    QCOMPARE(fixture.store.value(QStringLiteral("Option3"), absent), option3Afterwards);
}

void MainWindowStartupTest::storedTexts_restoredUnchanged_data()
{
    // Each row stores one text under a field's object name. Empty, non-numeric, out-of-range and
    // over-long values must all come back exactly as stored.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("rows emptied by the user") << "txtRows"
                                              << "";
    QTest::newRow("rows not a number") << "txtRows"
                                       << "abc";
    QTest::newRow("columns with comma") << "txtCols"
                                        << "1,5";
    QTest::newRow("quality out of range") << "Text4"
                                          << "300";
    QTest::newRow("folder without separator") << "Text3"
                                              << "/data/Pieces, 2024";
    // 40006, 33000 and 32768 characters are all past 32767, and the whole string must still reach
    // the field.
    QTest::newRow("folder longer than 32767 characters")
        << "Text3" << QStringLiteral("/data/") + QString(40000, u'x');
    QTest::newRow("rows longer than 32767 characters") << "txtRows" << QString(33000, u'7');
    QTest::newRow("quality longer than 32767 characters") << "Text4" << QString(32768, u'9');
}

void MainWindowStartupTest::storedTexts_restoredUnchanged()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    MainWindowFixture fixture;
    fixture.store.setValue(key, value);

    const auto form = fixture.open();

    // The field is found by the same name as its store key, so store keys and object names must
    // match.
    const auto field = form->findChild<QLineEdit*>(key);
    QVERIFY(field);
    QCOMPARE(field->text(), value);
    // The store must not be rewritten and no dialog may appear, whatever the value.
    QCOMPARE(fixture.store.value(key, absent), value);
    QVERIFY(fixture.dialogs.shown.isEmpty());
}

// The step fails as a whole: the output folder stays empty even with a stored folder.
void MainWindowStartupTest::desktopUnavailable_reportsStep11Only()
{
    MainWindowFixture fixture;
    fixture.store.setValue(QStringLiteral("Text3"), QStringLiteral("/stored/folder"));
    fixture.store.setValue(QStringLiteral("txtRows"), QStringLiteral("7"));
    fixture.store.setValue(QStringLiteral("Option2"), QStringLiteral("1"));
    fixture.store.setValue(QStringLiteral("Option1"), QStringLiteral("0"));

    // Opens with a desktop lookup that returns an empty string, which makes the output-folder step
    // fail.
    const auto form = fixture.open(fixture.store, [] { return QString(); });

    const QStringList reports = fixture.dialogs.errorReports();
    QCOMPARE(reports.size(), 1);
    // Exactly one report, naming step 11. QVERIFY2 prints the report's full text if the prefix
    // does not match.
    QVERIFY2(reports.first().startsWith(QStringLiteral(
                 "Invalid procedure call or argument\r\nin Pantilo2021/08/31.Form1.Form_Load "
                 "at line 11\r\r")),
             qPrintable(reports.first()));
    // The field stays empty while the stored folder survives untouched. Rows, quality and the JPG
    // choice show that later steps still ran.
    QCOMPARE(control<QLineEdit>(*form, "Text3")->text(), QString());
    QCOMPARE(fixture.store.value(QStringLiteral("Text3"), absent),
             QStringLiteral("/stored/folder"));
    QCOMPARE(control<QLineEdit>(*form, "txtRows")->text(), QStringLiteral("7"));
    QCOMPARE(control<QLineEdit>(*form, "Text4")->text(), QStringLiteral("85"));
    QVERIFY(control<QRadioButton>(*form, "Option2")->isChecked());
}

void MainWindowStartupTest::nonsenseStoreFile_opensWithDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // The garbage is predictable. Byte i is (i*37+11) mod 256, so byte 0 is 11 and byte 1 is 48.
    // Because 37 is odd, each block of 256 bytes holds every value once, giving 8 such blocks.
    QByteArray garbage;
    for (int index = 0; index < 2048; ++index)
        garbage.append(char((index * 37 + 11) % 256));
    QTest::newRow("section missing") << QByteArray("[Other]\ntxtRows=9\nOption1=yes\n");
    QTest::newRow("binary garbage") << garbage;
    // The store's section header comes first, so garbage sits inside the section that is read, not
    // only outside it.
    QTest::newRow("garbage in the section") << QByteArray("[Pantilo%20Software]\n") + garbage;
    QTest::newRow("serialised values")
        << QByteArray("[Pantilo%20Software]\ntxtRows=@Rect(1 2 3 4)\n"
                      "Text4=@Variant(\\0\\0\\0\\x7f\\xff)\nOption1=@Invalid()\n");
    // The empty row stands for a folder created where the store file should be.
    QTest::newRow("a folder in its place") << QByteArray();
}

void MainWindowStartupTest::nonsenseStoreFile_opensWithDefaults()
{
    QFETCH(QByteArray, content);
    MainWindowFixture fixture;
    const QString storeFile = fixture.store.fileName();
    // Empty content makes a folder at the store file's path. Other content is written as a file
    // into the box.
    if (content.isEmpty())
        QDir().mkpath(storeFile);
    else
        fixture.box.writeFile(QStringLiteral("config/Vendrik/Vendrik.conf"), content);

    // A fresh store on the same file is opened, so the window reads the prepared content rather
    // than the fixture's own store object.
    pantilo::SettingsStore store(storeFile);
    const auto form = fixture.open(store);

    // No case may produce an error report, and every field must show its default.
    QVERIFY(fixture.dialogs.errorReports().isEmpty());
    QCOMPARE(control<QLineEdit>(*form, "txtRows")->text(), QStringLiteral("2"));
    QCOMPARE(control<QLineEdit>(*form, "txtCols")->text(), QStringLiteral("3"));
    QCOMPARE(control<QLineEdit>(*form, "Text4")->text(), QStringLiteral("85"));
    QCOMPARE(control<QLineEdit>(*form, "Text3")->text(), fixture.desktop() + u'/');
    QVERIFY(control<QRadioButton>(*form, "Option1")->isChecked());
}

void MainWindowStartupTest::handPointerFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("reports");
    // A 32 by 32 black image is encoded as PNG into memory. The inner scope ends the buffer before
    // png is used in the rows.
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::black);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        hand.save(&buffer, "PNG");
    }
    // With no file there is no pointer and no report. A readable picture loads. Unreadable bytes
    // give one report at step 3.
    QTest::newRow("absent") << QByteArray() << false << 0;
    QTest::newRow("a picture") << png << true << 0;
    QTest::newRow("not a picture") << QByteArray("not a cursor") << false << 1;
}

void MainWindowStartupTest::handPointerFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    QFETCH(int, reports);
    MainWindowFixture fixture;
    // Empty content means no pointer file is written at all.
    if (!content.isEmpty())
        fixture.box.writeFile(QStringLiteral("program/HAND-M.CUR"), content);

    const auto form = fixture.open();

    QCOMPARE(form->hasCustomPointer(), loaded);
    QCOMPARE(fixture.dialogs.errorReports().size(), reports);
    if (reports)
        QVERIFY(fixture.dialogs.errorReports().first().startsWith(
            QStringLiteral("Invalid picture\r\nin Pantilo2021/08/31.Form1.Form_Load at line 3")));
    form->setMousePointer(pantilo::MousePointer::Custom);
    QCOMPARE(form->mousePointer(), pantilo::MousePointer::Custom);
    // The Custom pointer shows the loaded bitmap, or the arrow when no picture was loaded.
    QCOMPARE(form->cursor().shape(), loaded ? Qt::BitmapCursor : Qt::ArrowCursor);
}

void MainWindowStartupTest::pointerSetting_showsCursor()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    // Each pointer setting maps to a Qt cursor shape: Hourglass to the wait cursor and Default to
    // the arrow.
    form->setMousePointer(pantilo::MousePointer::Hourglass);
    QCOMPARE(form->cursor().shape(), Qt::WaitCursor);
    form->setMousePointer(pantilo::MousePointer::Default);
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(form->mousePointer(), pantilo::MousePointer::Default);
}

void MainWindowStartupTest::applicationIcon_fromProgramFolder()
{
    MainWindowFixture fixture;
    // The first window is a temporary that is destroyed at the end of this statement, before the
    // icon file is written for the second open.
    QVERIFY(fixture.open()->windowIcon().isNull());

    fixture.box.writeImage(QStringLiteral("program/pantilo.png"), 16, 16);
    const auto form = fixture.open();
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(fixture.dialogs.shown.isEmpty());
}

void MainWindowStartupTest::sampleList_recordedOnlyWhileEmpty()
{
    MainWindowFixture fixture;
    // One sample image is present on the first open, which must record a non-empty Snapshot in the
    // store.
    fixture.box.writeImage(QStringLiteral("program/Samples/one.png"), 4, 4);
    fixture.open();
    const QString recorded = fixture.store.value(QStringLiteral("Snapshot"), absent);
    QVERIFY(recorded != absent && !recorded.isEmpty());

    // Adding a second sample before reopening must leave the recorded Snapshot unchanged, because
    // the store already holds one.
    fixture.box.writeImage(QStringLiteral("program/Samples/two.png"), 4, 4);
    fixture.open();
    QCOMPARE(fixture.store.value(QStringLiteral("Snapshot"), absent), recorded);
    QVERIFY(fixture.dialogs.shown.isEmpty());
}

// Same test entry point as the keyboard tests; the .moc include serves the Q_OBJECT class declared
// in this file.
QTEST_MAIN(MainWindowStartupTest)
#include "tst_mainwindowstartup.moc"
