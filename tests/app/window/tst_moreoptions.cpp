/*
 * Drives the main window's extra options panel through a fixture that opens the window on a
 * sandbox folder and records the messages it would show, with settings kept in memory. Each test
 * opens the panel with PushButton7 and sets its controls directly. It then checks what follows:
 * the window's size, the example names in NameExample, the SplitOptions that options() builds, the
 * keys written to the settings store, or the preview's description. For tests that start a run
 * with PushButton2, it checks the recorded messages and the files left in the output folder.
 * splitReady prepares the window that every run-based test needs before the panel is touched.
 */
#include "app/preview/gridpreview.h"
#include "app/window/moreoptionspanel.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/memorysettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// A window whose list holds a 30 × 20 picture, selected, cutting into the sandbox's "out".
std::unique_ptr<pantilo::MainWindow> splitReady(MainWindowFixture& fixture,
                                                pantilo::Settings& settings)
{
    // TEMP is pointed into the sandbox before the window opens, so anything the run places under
    // TEMP stays inside the test's own folder.
    qputenv("TEMP", fixture.box.path().toLocal8Bit());
    // The output folder must exist before Text3 names it; outputFiles later lists what the run
    // wrote there.
    QDir().mkpath(fixture.box.path(QStringLiteral("out")));
    auto form = fixture.open(settings);
    auto* list = control<pantilo::FileListView>(*form, "ListView1");
    // With the window's default grid, the tests expect 2 rows of 3 from this picture: 30 / 3 by 20
    // / 2 gives six pieces of 10 × 10.
    list->addListEntry(fixture.box.writeImage(QStringLiteral("in/pic.png"), 30, 20));
    // Selecting the entry gives NameExample and the preview a picture to describe.
    list->setCurrentItem(list->topLevelItem(0));
    control<QLineEdit>(*form, "Text3")->setText(fixture.box.path(QStringLiteral("out")));
    form->show();
    return form;
}

// Each click toggles the panel: on a window reopened with the panel open, one click hides it
// again.
void showMoreOptions(pantilo::MainWindow& form)
{
    QTest::mouseClick(control<QPushButton>(form, "PushButton7"), Qt::LeftButton);
}

void choose(pantilo::MainWindow& form, const char* name, int position)
{
    auto* box = control<QComboBox>(form, name);
    box->setCurrentIndex(position);
    // setCurrentIndex alone never emits activated, which Qt sends only for choices made by the
    // user, so it is emitted here so that anything connected to activated reacts as it would to a
    // real choice.
    emit box->activated(position);
}

QStringList outputFiles(const MainWindowFixture& fixture)
{
    // The list holds files only, sorted by name, so the expected lists can be written in order;
    // '.' sorts before '_', which puts pic.pieces.json ahead of pic_r01_c01.bmp.
    return QDir(fixture.box.path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
}

} // namespace

// The options beyond the designed ones: a panel the window grows by, whose choices reach the
// run, the names shown and the preview, and are kept under keys of their own.
class MoreOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void panel_growsTheWindowKeepsTheDesignAndIsRemembered();
    void pieceNames_formsReachTheRunAndShowTheirNames_data();
    void pieceNames_formsReachTheRunAndShowTheirNames();
    void customNames_thatClashAreRefusedBeforeAnyPiece();
    void choices_areKeptUnderTheirOwnKeys();
    void edges_followTheGridChoice();
    void slidesWithAnOverlap_areRefusedBeforeAnyPiece();
    void preview_tellsSlidesAndPosterSheets();
    void poster_writesOnePdfPerPicture();
    void escDuringAPoster_stopsItAndWritesNothing();
};

void MoreOptionsTest::panel_growsTheWindowKeepsTheDesignAndIsRemembered()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    {
        const auto form = fixture.open(settings);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The run button's place is taken before the panel opens, to show that growing the window
        // moves none of the designed controls.
        const QRect start = control<QPushButton>(*form, "PushButton2")->geometry();
        QVERIFY(!control<QGroupBox>(*form, "Frame4")->isVisible());

        showMoreOptions(*form);

        const int panelWidth = pantilo::MoreOptionsPanel::panelWidth();
        // 536 is the designed width; the panel adds exactly its own width, and the minimum width
        // grows with it, so the window cannot be made narrower than the panel needs.
        QCOMPARE(form->width(), 536 + panelWidth);
        QCOMPARE(form->minimumWidth(), 536 + panelWidth);
        QCOMPARE(control<QPushButton>(*form, "PushButton2")->geometry(), start);
        auto* panel = control<QGroupBox>(*form, "Frame4");
        QVERIFY(panel->isVisible());
        // The panel sits wholly to the right of the designed area.
        QVERIFY(panel->geometry().left() >= 536);
        // Opening the panel writes MoreOptions as the text "1" at once, while the window is still
        // open.
        QCOMPARE(settings.value(QStringLiteral("MoreOptions"), {}), QStringLiteral("1"));
    }
    // The inner block has closed the first window; a new one over the same settings opens already
    // grown.
    const auto reopened = fixture.open(settings);
    reopened->show();
    QCOMPARE(reopened->width(), 536 + pantilo::MoreOptionsPanel::panelWidth());
    showMoreOptions(*reopened);
    // One click closes the panel and restores the designed 536 × 474.
    QCOMPARE(reopened->size(), QSize(536, 474));
    QVERIFY(!control<QGroupBox>(*reopened, "Frame4")->isVisible());
}

// Each row gives the PieceNames position, the two-line NameExample text for the 30 × 20 picture,
// and the files a run leaves in out. Posting order keeps the numbered form's file names but counts
// from the bottom right, so the top left piece is pic_0006.bmp.
void MoreOptionsTest::pieceNames_formsReachTheRunAndShowTheirNames_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("numbered") << 0 << "Top left: pic_0001.bmp\nBottom right: pic_0006.bmp"
                              << QStringList{"pic_0001.bmp", "pic_0002.bmp", "pic_0003.bmp",
                                             "pic_0004.bmp", "pic_0005.bmp", "pic_0006.bmp"};
    QTest::newRow("rows and columns")
        << 1 << "Top left: pic_r01_c01.bmp\nBottom right: pic_r02_c03.bmp"
        << QStringList{"pic.pieces.json", "pic_r01_c01.bmp", "pic_r01_c02.bmp", "pic_r01_c03.bmp",
                       "pic_r02_c01.bmp", "pic_r02_c02.bmp", "pic_r02_c03.bmp"};
    QTest::newRow("posting order") << 2 << "Top left: pic_0006.bmp\nBottom right: pic_0001.bmp"
                                   << QStringList{"pic_0001.bmp", "pic_0002.bmp", "pic_0003.bmp",
                                                  "pic_0004.bmp", "pic_0005.bmp", "pic_0006.bmp"};
}

void MoreOptionsTest::pieceNames_formsReachTheRunAndShowTheirNames()
{
    QFETCH(int, form);
    QFETCH(QString, shown);
    QFETCH(QStringList, pieces);
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = splitReady(fixture, settings);
    showMoreOptions(*window);
    choose(*window, "PieceNames", form);
    // Only the rows-and-columns row asks for the manifest, so only it expects pic.pieces.json
    // among the files.
    control<QCheckBox>(*window, "CheckManifest")->setChecked(form == 1);

    QCOMPARE(control<QLabel>(*window, "NameExample")->text(), shown);
    // With none selected, the first entry's names show; a new first entry's once added.
    auto* list = control<pantilo::FileListView>(*window, "ListView1");
    // Clearing both the selection and the list leaves no entry to name, and the label falls back
    // to a prompt.
    list->clearSelection();
    list->clearEntries();
    // QTRY_ polls the event loop, since the label may change after the list does rather than
    // inside that call.
    QTRY_VERIFY(control<QLabel>(*window, "NameExample")->text().startsWith(u"Select a picture"));
    list->addListEntry(fixture.box.writeImage(QStringLiteral("in/pic.png"), 30, 20));
    QTRY_COMPARE(control<QLabel>(*window, "NameExample")->text(), shown);
    // The run uses the re-added entry, the only one in the list.
    QTest::mouseClick(control<QPushButton>(*window, "PushButton2"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(outputFiles(fixture), pieces);
    // Every piece of this grid is 10 × 10; the check reads back the file that posting order gives
    // to the top left piece.
    if (form == 2) // posted last, the top left piece
        QCOMPARE(QImage(fixture.box.path(QStringLiteral("out/pic_0006.bmp"))).size(),
                 QSize(10, 10));
}

// Choosing the fourth form, custom, enables the template field. A template whose names the window
// rejects turns the example into a warning, and the run stops with one message before any file is
// written.
void MoreOptionsTest::customNames_thatClashAreRefusedBeforeAnyPiece()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = splitReady(fixture, settings);
    showMoreOptions(*window);
    choose(*window, "PieceNames", 3);
    auto* nameTemplate = control<QLineEdit>(*window, "NameTemplate");
    QVERIFY(nameTemplate->isEnabled());
    // selectAll makes the typed text replace the template already there; keyClicks sends real key
    // presses, so the field reacts as it would to typing.
    nameTemplate->selectAll();
    QTest::keyClicks(nameTemplate, QStringLiteral("{base}_{row}"));

    QVERIFY(control<QLabel>(*window, "NameExample")
                ->text()
                .startsWith(QStringLiteral("These names cannot be used")));
    QTest::mouseClick(control<QPushButton>(*window, "PushButton2"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.messages().size(), 1);
    QVERIFY(fixture.dialogs.messages().first().startsWith(
        QStringLiteral("The pieces' names cannot be used: ")));
    QVERIFY(outputFiles(fixture).isEmpty());
}

// A store without the new keys opens as before; each choice writes its own key once made.
void MoreOptionsTest::choices_areKeptUnderTheirOwnKeys()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    {
        const auto window = fixture.open(settings);
        showMoreOptions(*window);
        choose(*window, "PieceNames", 3);
        // The field is emptied first, so the typed template is not added to the one already shown.
        control<QLineEdit>(*window, "NameTemplate")->setText(QString());
        QTest::keyClicks(control<QLineEdit>(*window, "NameTemplate"),
                         QStringLiteral("{name}-{n:3}"));
        // FirstNumber 0 reaches the options as numbering.start, which is checked after reopening.
        control<QSpinBox>(*window, "FirstNumber")->setValue(0);
        control<QCheckBox>(*window, "CheckNoLocation")->setChecked(true);
        control<QCheckBox>(*window, "CheckSkipBlank")->setChecked(true);
        control<QCheckBox>(*window, "CheckPoster")->setChecked(true);
        // PosterPaper's fourth entry is kept as the text A3.
        choose(*window, "PosterPaper", 3);
    }
    // The window is destroyed before these reads, so the values come from the store, not from the
    // controls.
    QCOMPARE(settings.value(QStringLiteral("PieceNames"), {}), QStringLiteral("custom"));
    QCOMPARE(settings.value(QStringLiteral("NameTemplate"), {}), QStringLiteral("{name}-{n:3}"));
    QCOMPARE(settings.value(QStringLiteral("LeaveOutLocation"), {}), QStringLiteral("1"));
    QCOMPARE(settings.value(QStringLiteral("PosterPaper"), {}), QStringLiteral("A3"));

    const auto reopened = fixture.open(settings);
    // options() gathers the reopened window's controls into one SplitOptions.
    const pantilo::SplitOptions options = reopened->options();
    QCOMPARE(options.nameTemplate.text(), QStringLiteral("{name}-{n:3}"));
    QCOMPARE(options.numbering.start, qint64(0));
    QVERIFY(options.leaveOutLocation);
    // Skip blank, once checked, comes back as a tolerance of 0.
    QCOMPARE(options.blankTolerance, std::optional<int>(0));
    QVERIFY(control<QCheckBox>(*reopened, "CheckPoster")->isChecked());
}

// Rows and columns leave out, spread or add to the last ones; a piece size keeps, pads,
// drops or centres, and only it spaces sprites apart.
void MoreOptionsTest::edges_followTheGridChoice()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = fixture.open(settings);
    showMoreOptions(*window);
    // With the rows-and-columns grid, the list has three entries; the second, Spread, is the one
    // picked.
    auto* edges = control<QComboBox>(*window, "Edge");
    QCOMPARE(edges->count(), 3);
    choose(*window, "Edge", 1);
    QCOMPARE(window->options().edge, std::optional(pantilo::GridEdge::Spread));
    // Sheet spacing stays off while the grid is rows and columns.
    QVERIFY(!control<QSpinBox>(*window, "SheetSpacing")->isEnabled());

    // Option5 switches to the piece-size grid; the edge list is rebuilt with four entries and
    // starts again at the first.
    control<QRadioButton>(*window, "Option5")->setChecked(true);

    QCOMPARE(edges->count(), 4);
    QCOMPARE(edges->currentIndex(), 0); // spread is no edge of a piece size
    // The first piece-size entry keeps edges as they are and reaches the options as no edge at
    // all.
    QVERIFY(!window->options().edge);
    choose(*window, "Edge", 1);
    control<QSpinBox>(*window, "SheetSpacing")->setValue(3);
    // The second piece-size entry is Pad, which also enables the background field; the spacing set
    // above is read back as 3.
    QCOMPARE(window->options().edge, std::optional(pantilo::GridEdge::Pad));
    QCOMPARE(window->options().spacing, 3);
    QVERIFY(control<QLineEdit>(*window, "PadBackground")->isEnabled());
}

void MoreOptionsTest::slidesWithAnOverlap_areRefusedBeforeAnyPiece()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = splitReady(fixture, settings);
    showMoreOptions(*window);
    control<QCheckBox>(*window, "CheckSlides")->setChecked(true);
    control<QLineEdit>(*window, "SlideSize")->setText(QStringLiteral("5x4"));
    // The SlideSize text 5x4 is read as width 5 by height 4; the slide columns follow the grid's
    // three columns.
    QCOMPARE(window->options().slides->slide, QSize(5, 4));
    QCOMPARE(window->options().slides->columns, 3);
    // Text5 is set to 2, the value the refusal below asks to set back to 0.
    control<QLineEdit>(*window, "Text5")->setText(QStringLiteral("2"));

    QTest::mouseClick(control<QPushButton>(*window, "PushButton2"), Qt::LeftButton);

    // The run is refused with this one message, and no piece is written.
    QCOMPARE(fixture.dialogs.messages(),
             QStringList{QStringLiteral(
                 "Slides are exactly their size: set the overlap to 0 to fit slides.")});
    QVERIFY(outputFiles(fixture).isEmpty());
}

void MoreOptionsTest::preview_tellsSlidesAndPosterSheets()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = splitReady(fixture, settings);
    showMoreOptions(*window);
    control<QCheckBox>(*window, "CheckSlides")->setChecked(true);
    control<QLineEdit>(*window, "SlideSize")->setText(QStringLiteral("4x5"));
    // One row keeps the slides to a single strip, the case the comment below works through.
    control<QLineEdit>(*window, "txtRows")->setText(QStringLiteral("1"));
    // findChild returns the window's first GridPreviewController.
    auto* preview = window->findChild<pantilo::GridPreviewController*>();
    preview->previewSelectedEntry();
    // Loading may finish after previewSelectedEntry returns, so the test polls until it ends
    // before reading the description.
    QTRY_VERIFY(!preview->window()->isLoading());
    // 3 slides of 4 × 5 (12 × 5 in all) from 30 × 20: scaled by 12 / 30.
    QCOMPARE(preview->window()->description(),
             QStringLiteral("3 slides of 4 × 5 px, scaled to 40 %"));

    control<QCheckBox>(*window, "CheckPoster")->setChecked(true);
    // Turning on the poster changes the description at once, without another load.
    QVERIFY(preview->window()->description().startsWith(QStringLiteral("2 × 2 sheets of A4")));
    control<QLineEdit>(*window, "PosterGlue")->setText(QStringLiteral("8"));
    // setText never emits textEdited, which Qt sends only for a user's edits, so it is emitted by
    // hand for the window to react to the new glue width.
    emit control<QLineEdit>(*window, "PosterGlue")->textEdited(QStringLiteral("8"));
    // A glue strip of 8 makes the poster impossible, and the description says so; on failure, the
    // actual text is printed.
    QVERIFY2(preview->window()->description().startsWith(QStringLiteral("No poster: Glue strip")),
             qPrintable(preview->window()->description()));
}

void MoreOptionsTest::poster_writesOnePdfPerPicture()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = splitReady(fixture, settings);
    showMoreOptions(*window);
    control<QCheckBox>(*window, "CheckPoster")->setChecked(true);

    QTest::mouseClick(control<QPushButton>(*window, "PushButton2"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    // The run writes one PDF named after the picture and no image pieces beside it.
    QCOMPARE(outputFiles(fixture), QStringList{QStringLiteral("pic.pdf")});
    QFile pdf(fixture.box.path(QStringLiteral("out/pic.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The first five bytes are the PDF header.
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    // After the run, the bar's text is back to its resting Progress Bar.
    QCOMPARE(control<pantilo::TextProgressBar>(*window, "ProgressBar1")->text(),
             QStringLiteral("Progress Bar"));
}

// Esc while the window waits for a poster's thread: the poster in hand stops within a page,
// nothing is written under its name, and the end says how far the run came.
void MoreOptionsTest::escDuringAPoster_stopsItAndWritesNothing()
{
    MainWindowFixture fixture;
    MemorySettings settings;
    const auto window = splitReady(fixture, settings);
    showMoreOptions(*window);
    control<QCheckBox>(*window, "CheckPoster")->setChecked(true);
    // The poster size and a 4000 × 3000 picture, in place of the small test picture, give the run
    // more to do before it ends.
    control<QLineEdit>(*window, "PosterSize")->setText(QStringLiteral("6x6"));
    // The edit is emitted because setText alone does not send textEdited.
    emit control<QLineEdit>(*window, "PosterSize")->textEdited(QStringLiteral("6x6"));
    auto* list = control<pantilo::FileListView>(*window, "ListView1");
    list->clearEntries();
    list->addListEntry(fixture.box.writeImage(QStringLiteral("in/large.png"), 4000, 3000));
    window->activateWindow();
    // The window must be active for the key press to reach it.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Once the bar shows the poster under way, the window's next turn presses Esc.
    auto* bar = control<pantilo::TextProgressBar>(*window, "ProgressBar1");
    connect(bar, &QProgressBar::valueChanged, window.get(), [&](int value) {
        if (value == 1)
            QTimer::singleShot(0, window.get(), [&] {
                QTest::keyClick(control<QLineEdit>(*window, "txtRows"), Qt::Key_Escape);
            });
    });

    QTest::mouseClick(control<QPushButton>(*window, "PushButton2"), Qt::LeftButton);

    // No poster finished, so the count is 0 of 1, out holds nothing and the bar's text is reset.
    QCOMPARE(fixture.dialogs.messages(),
             QStringList{QStringLiteral("Stopped after 0 of 1 posters.")});
    QCOMPARE(outputFiles(fixture), QStringList());
    QCOMPARE(control<pantilo::TextProgressBar>(*window, "ProgressBar1")->text(),
             QStringLiteral("Progress Bar"));
}

// QTEST_MAIN builds a QApplication, since the tests need widgets, and runs each private slot in
// turn.
QTEST_MAIN(MoreOptionsTest)
#include "tst_moreoptions.moc"
