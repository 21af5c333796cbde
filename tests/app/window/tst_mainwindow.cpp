/*
 * Checks the main window MainWindowFixture opens: its size, each control's place in pixels, fonts,
 * tab order, accessible names, buttons reaching scripted dialogs, pointer shapes, and whole split
 * runs that write pieces into the sandbox. splitReady points TEMP at the sandbox, makes an out
 * folder, adds generated 30 × 20 pictures, fills the output folder field and shows the window. A
 * click on Start returns only after the run has ended, so run tests inspect the written pieces,
 * the dialogs' recorded messages and the window's state afterwards. Close and Esc tests use zero
 * timers that fire while the run lets the event loop run, and stopNowRequested tells whether a
 * stop is pending.
 */
#include "app/console/commandline.h"
#include "engine/platform/stopnow.h"
#include "tests/support/mainwindowfixture.h"

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

using pantilo::MainWindow;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void window_opensAtDesignedSizeWhiteAndCentred();
    void enlargedWindow_givesListAndFolderFieldTheRoom();
    void controls_sitWhereDesigned_data();
    void controls_sitWhereDesigned();
    void fonts_areArialBold();
    void tabOrder_followsTheLayout();
    void assistiveTools_findNamesAndBuddies();
    void buttons_reachTheirHandlers_data();
    void buttons_reachTheirHandlers();
    void clearList_emptiesUnlessBusy();
    void hover_handOverButtonsArrowElsewhere();
    void startSplitting_writesBmpPiecesAndSaysDone();
    void startSplitting_pngPiecesKeepTransparency();
    void closingDuringRun_stopsWithoutFinishing();
    void escDuringRun_stopsAfterThePieceInHand();
    void escWhileIdle_doesNothing();
    void closingDuringDroppedFolderWalk_stopsTheWalk();
    void listColumn_keepsItsDesignedWidthWhenShown();
    void listEntries_exposeTheirFullPath();
    void openedFiles_joinTheList();

private:
    // A window with images in the list and the output folder set, the tool in the sandbox.
    std::unique_ptr<MainWindow> splitReady(MainWindowFixture& fixture, int images);
};

// It opens at its designed size, which is also its smallest; it may grow and be maximised.
void MainWindowTest::window_opensAtDesignedSizeWhiteAndCentred()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    // The designed size is also the minimum, yet the maximum is larger, so the window can only
    // grow from here.
    QCOMPARE(form->size(), QSize(536, 474));
    QCOMPARE(form->minimumSize(), QSize(536, 474));
    QVERIFY(form->maximumWidth() > 536 && form->maximumHeight() > 474);
    QVERIFY(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(form->autoFillBackground());
    const QPoint screenCentre = form->screen()->availableGeometry().center();
    // The frame centre may sit up to 2 px from the screen's available centre, measured as a
    // Manhattan distance.
    QVERIFY((form->frameGeometry().center() - screenCentre).manhattanLength() <= 2);
}

void MainWindowTest::controls_sitWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("pixels");
    // Twips divided by 15: m_fileList at 120, 120, 7800, 1995 twips is 8, 8, 520, 133.
    QTest::newRow("list") << "ListView1"
                          << "" << QRect(8, 8, 520, 133);
    QTest::newRow("add files") << "PushButton1"
                               << "" << QRect(8, 147, 256, 27);
    QTest::newRow("samples") << "PushButton6"
                             << "" << QRect(272, 181, 256, 27);
    QTest::newRow("rows") << "txtRows"
                          << "Frame1" << QRect(57, 20, 52, 23);
    QTest::newRow("quality frame") << "Frame3"
                                   << "" << QRect(8, 268, 520, 72);
    QTest::newRow("quality") << "Text4"
                             << "Frame3" << QRect(248, 40, 52, 22);
    QTest::newRow("folder button") << "PushButton3"
                                   << "Frame2" << QRect(464, 20, 38, 23);
    QTest::newRow("start") << "PushButton2"
                           << "" << QRect(8, 405, 520, 27);
    // 439 + 27 = 466 leaves 8 px below the bar in the 474 px window, the same margin the list
    // keeps at the top and left.
    QTest::newRow("progress") << "ProgressBar1"
                              << "" << QRect(8, 439, 520, 27);
}

void MainWindowTest::controls_sitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, pixels);
    MainWindowFixture fixture;
    const auto form = fixture.open();
    const auto control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), pixels);
    const QWidget* parent = control->parentWidget();
    // Controls placed straight on the window have it as parent, for which the row gives an empty
    // name; others are matched by their frame's object name.
    QCOMPARE(parent == form.get() ? QString() : parent->objectName(), parentName);
}

// The list takes all the extra room, the output folder's field the extra width; the rows
// below the list move down and stretch, the paired buttons sharing the width.
void MainWindowTest::enlargedWindow_givesListAndFolderFieldTheRoom()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* list = control<pantilo::FileListView>(*form, "ListView1");
    // The column width is taken before the resize, so its growth can be checked against the 200 px
    // of extra width.
    const int column = list->columnWidth(0);

    // The extra 200 px of width and 101 px of height all go to the list; PushButton1 and
    // PushButton6 each take half the width, 100 px, and rows below the list move down by 101. The
    // rows field stays where it was inside its frame, and the folder field Text3 takes the whole
    // 200 px, pushing its button right.
    form->resize(536 + 200, 474 + 101);

    const auto geometry = [&](const char* name) {
        return form->findChild<QWidget*>(QLatin1String(name))->geometry();
    };
    QCOMPARE(geometry("ListView1"), QRect(8, 8, 520 + 200, 133 + 101));
    QCOMPARE(list->columnWidth(0), column + 200);
    QCOMPARE(geometry("PushButton1"), QRect(8, 147 + 101, 256 + 100, 27));
    QCOMPARE(geometry("PushButton6"), QRect(272 + 100, 181 + 101, 256 + 100, 27));
    QCOMPARE(geometry("Frame2").width(), 520 + 200);
    QCOMPARE(geometry("Text3"), QRect(16, 20, 441 + 200, 23));
    QCOMPARE(geometry("PushButton3"), QRect(464 + 200, 20, 38, 23));
    QCOMPARE(geometry("txtRows"), QRect(57, 20, 52, 23));
    QCOMPARE(geometry("PushButton2"), QRect(8, 405 + 101, 520 + 200, 27));
    QCOMPARE(geometry("ProgressBar1"), QRect(8, 439 + 101, 520 + 200, 27));

    form->showMaximized();
    // Maximising may happen only later, so the test waits for the window to grow; its final size
    // is unknown, so only the 8 px right and bottom margins are checked.
    QTRY_VERIFY_WITH_TIMEOUT(form->width() > 536 + 200 || form->height() > 474 + 101, 2000);
    QCOMPARE(geometry("ProgressBar1").bottom(), form->height() - 1 - 8);
    QCOMPARE(geometry("ListView1").right(), form->width() - 1 - 8);
}

void MainWindowTest::fonts_areArialBold()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    for (const QWidget* control :
         {static_cast<QWidget*>(form.get()),
          static_cast<QWidget*>(control<QLineEdit>(*form, "txtRows")),
          static_cast<QWidget*>(control<QLabel>(*form, "Label2")),
          static_cast<QWidget*>(control<pantilo::FileListView>(*form, "ListView1"))}) {
        // The window, a field, a label and the list all use 9 pt bold Arial.
        QCOMPARE(control->font().family(), QStringLiteral("Arial"));
        QCOMPARE(control->font().pointSizeF(), 9.0);
        QVERIFY(control->font().bold());
    }
    for (const QPushButton* button :
         {control<QPushButton>(*form, "PushButton1"), control<QPushButton>(*form, "PushButton3"),
          control<QPushButton>(*form, "PushButton6")}) {
        // These three push buttons use a larger 11.25 pt bold Arial.
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(button->font().pointSizeF(), 11.25);
        QVERIFY(button->font().bold());
    }
}

// Left to right and top to bottom, as the controls are read.
void MainWindowTest::tabOrder_followsTheLayout()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    QStringList order;
    QWidget* widget = control<pantilo::FileListView>(*form, "ListView1");
    do {
        // Kept are widgets that take Tab focus inside the window, have a name not starting with
        // 'q', and are not children of a tab bar. The do-while checks the list first and stops
        // when the focus chain comes back round to it.
        if ((widget->focusPolicy() & Qt::TabFocus) && form->isAncestorOf(widget)
            && !widget->objectName().isEmpty() && !widget->objectName().startsWith(u'q')
            && !qobject_cast<QTabBar*>(widget->parentWidget())) // the tab bar's own arrows
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != control<pantilo::FileListView>(*form, "ListView1"));
    const QStringList layout{
        "ListView1", "PushButton1", "PushButton4", "PushButton5", "PushButton6", "txtRows",
        "txtCols", "Option4", "Option5", "Text5", "Option1", "Option3", "Option2", "Check1",
        "Text4", "PushButton7", "Text3", "PushButton3", "PushButton2",
        // The panel of more options, hidden until asked for, follows the designed controls.
        "MoreOptionsTabs", "PieceNames", "NameTemplate", "NameOrder", "FirstNumber",
        "CheckManifest", "CheckNoLocation", "Edge", "PadBackground", "SheetMargin", "SheetSpacing",
        "CheckSkipBlank", "BlankTolerance", "CheckSlides", "SlideSize", "SlideAnchor",
        "CheckPoster", "PosterPaper", "PosterTurn", "PosterSizeBy", "PosterSize", "PosterGlue",
        "PosterMargin"};
    QCOMPARE(order, layout);
}

void MainWindowTest::assistiveTools_findNamesAndBuddies()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    // The two Label1 controls are told apart by index 0 and 1; each label's buddy is the field it
    // names.
    QCOMPARE(shownText(control<QLabel>(*form, "Label1", 0)->text()), QStringLiteral("Rows:"));
    QCOMPARE(control<QLabel>(*form, "Label1", 0)->buddy(), control<QLineEdit>(*form, "txtRows"));
    QCOMPARE(shownText(control<QLabel>(*form, "Label1", 1)->text()), QStringLiteral("Columns:"));
    QCOMPARE(control<QLabel>(*form, "Label1", 1)->buddy(), control<QLineEdit>(*form, "txtCols"));
    QCOMPARE(shownText(control<QLabel>(*form, "Label2")->text()),
             QStringLiteral("JPG Quality (1 - 100):"));
    QCOMPARE(control<QLabel>(*form, "Label2")->buddy(), control<QLineEdit>(*form, "Text4"));
    for (const QWidget* control :
         {static_cast<QWidget*>(control<pantilo::FileListView>(*form, "ListView1")),
          static_cast<QWidget*>(control<QLineEdit>(*form, "txtRows")),
          static_cast<QWidget*>(control<QLineEdit>(*form, "txtCols")),
          static_cast<QWidget*>(control<QLineEdit>(*form, "Text3")),
          static_cast<QWidget*>(control<QLineEdit>(*form, "Text4")),
          static_cast<QWidget*>(control<QLineEdit>(*form, "Text5")),
          static_cast<QWidget*>(control<pantilo::TextProgressBar>(*form, "ProgressBar1"))})
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
}

void MainWindowTest::buttons_reachTheirHandlers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    // firstDialog is the kind FakeDialogs records for the first dialog the button opens.
    QTest::addColumn<QString>("firstDialog");
    QTest::newRow("add files") << "PushButton1"
                               << "Add Image File(s)"
                               << "files";
    QTest::newRow("import folder") << "PushButton4"
                                   << "Add All Image File(s) In Folder"
                                   << "input";
    QTest::newRow("output folder") << "PushButton3"
                                   << "..."
                                   << "folder";
}

void MainWindowTest::buttons_reachTheirHandlers()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, firstDialog);
    MainWindowFixture fixture;
    const auto form = fixture.open();
    auto* pushButton = form->findChild<QPushButton*>(button);
    QCOMPARE(shownText(pushButton->text()), title);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    QVERIFY(!fixture.dialogs.shown.isEmpty());
    QCOMPARE(fixture.dialogs.shown.first().kind, firstDialog);
    QCOMPARE(form->entryCount(), 0); // every dialog was cancelled
}

void MainWindowTest::clearList_emptiesUnlessBusy()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    control<pantilo::FileListView>(*form, "ListView1")->addListEntry(QStringLiteral("/a.jpg"));
    // The same path added twice gives two entries, so the counts below can tell a clear from no
    // clear.
    control<pantilo::FileListView>(*form, "ListView1")->addListEntry(QStringLiteral("/a.jpg"));

    // With the Hourglass pointer the window counts as busy, and Clear leaves both entries.
    form->setMousePointer(pantilo::MousePointer::Hourglass);
    QTest::mouseClick(control<QPushButton>(*form, "PushButton5"), Qt::LeftButton);
    QCOMPARE(form->entryCount(), 2);

    form->setMousePointer(pantilo::MousePointer::Default);
    QTest::mouseClick(control<QPushButton>(*form, "PushButton5"), Qt::LeftButton);
    QCOMPARE(form->entryCount(), 0);
    // Neither the refused clear nor the done one opens a dialog.
    QVERIFY(fixture.dialogs.shown.isEmpty());
}

void MainWindowTest::hover_handOverButtonsArrowElsewhere()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QTest::mouseMove(control<QPushButton>(*form, "PushButton6"));
    // Hover changes reach the pointer through the event loop, so the check retries for up to 2 s.
    QTRY_COMPARE_WITH_TIMEOUT(form->mousePointer(), pantilo::MousePointer::Custom, 2000);
    QTest::mouseMove(control<QGroupBox>(*form, "Frame1"), QPoint(300, 40));
    QTRY_COMPARE_WITH_TIMEOUT(form->mousePointer(), pantilo::MousePointer::Default, 2000);

    form->setMousePointer(pantilo::MousePointer::Hourglass);
    QTest::mouseMove(control<QPushButton>(*form, "PushButton2"));
    QTest::mouseMove(form.get(), QPoint(530, 470));
    // While the Hourglass is up, moving over a button or elsewhere leaves it unchanged.
    QCOMPARE(form->mousePointer(), pantilo::MousePointer::Hourglass);
}

std::unique_ptr<MainWindow> MainWindowTest::splitReady(MainWindowFixture& fixture, int images)
{
    // TEMP points at the sandbox, so the run's temporary files land there, where the Esc test
    // later looks for the tool file.
    qputenv("TEMP", fixture.box.path().toLocal8Bit());
    QDir().mkpath(fixture.box.path(QStringLiteral("out")));
    auto form = fixture.open();
    for (int index = 1; index <= images; ++index)
        control<pantilo::FileListView>(*form, "ListView1")
            ->addListEntry(
                fixture.box.writeImage(QStringLiteral("in/pic%1.png").arg(index), 30, 20));
    control<QLineEdit>(*form, "Text3")->setText(fixture.box.path(QStringLiteral("out")));
    form->show();
    return form;
}

void MainWindowTest::startSplitting_writesBmpPiecesAndSaysDone()
{
    MainWindowFixture fixture;
    const auto form = splitReady(fixture, 1);

    QTest::mouseClick(control<QPushButton>(*form, "PushButton2"), Qt::LeftButton);

    const QStringList pieces = QDir(fixture.box.path(QStringLiteral("out")))
                                   .entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    // Pieces are named after the picture with a four-digit number from 0001, and the names sort in
    // that numeric order.
    QCOMPARE(pieces, (QStringList{"pic1_0001.bmp", "pic1_0002.bmp", "pic1_0003.bmp",
                                  "pic1_0004.bmp", "pic1_0005.bmp", "pic1_0006.bmp"}));
    QCOMPARE(QImage(fixture.box.path(QStringLiteral("out/pic1_0006.bmp"))).size(), QSize(10, 10));
    QCOMPARE(fixture.dialogs.errorReports(), QStringList());
    QCOMPARE(fixture.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(fixture.dialogs.shown.last().title, QStringLiteral("Pantilo"));
    // After the run the pointer, the progress bar's text and the run state are all back to idle.
    QCOMPARE(form->mousePointer(), pantilo::MousePointer::Default);
    QCOMPARE(control<pantilo::TextProgressBar>(*form, "ProgressBar1")->text(),
             QStringLiteral("Progress Bar"));
    QVERIFY(!form->splitRun().inProgress());
}

// PNG pieces, as the command line writes them: lossless, their transparency kept.
void MainWindowTest::startSplitting_pngPiecesKeepTransparency()
{
    MainWindowFixture fixture;
    const auto form = splitReady(fixture, 0);
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 40, 40, 255));
    // With 2 × 3 pieces of 10 × 10, piece 6 (x 20–29, y 10–19) is fully clear, while piece 5 (x
    // 10–19) is clear only from x 15; its pixel 0 sits at x 10 and stays opaque.
    for (int y = 10; y < 20; ++y) // the last piece clear, the one before it half clear
        for (int x = 15; x < 30; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    const QString source = fixture.box.path(QStringLiteral("in/clear.png"));
    // No picture comes from splitReady here, so the in folder is made before saving the source.
    QDir().mkpath(fixture.box.path(QStringLiteral("in")));
    QVERIFY(picture.save(source));
    control<pantilo::FileListView>(*form, "ListView1")->addListEntry(source);

    QTest::mouseClick(control<QRadioButton>(*form, "Option3"), Qt::LeftButton);
    // Option3 picks PNG output, as saveAsPng confirms before the run starts.
    QVERIFY(form->saveAsPng());
    QTest::mouseClick(control<QPushButton>(*form, "PushButton2"), Qt::LeftButton);

    QCOMPARE(fixture.dialogs.errorReports(), QStringList());
    QCOMPARE(fixture.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    const QString out = fixture.box.path(QStringLiteral("out/"));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 6);
    const QImage first(out + QStringLiteral("clear_0001.png"));
    const QImage last(out + QStringLiteral("clear_0006.png"));
    const QImage half(out + QStringLiteral("clear_0005.png"));
    QCOMPARE(last.size(), QSize(10, 10));
    QVERIFY(last.hasAlphaChannel());
    QCOMPARE(qAlpha(last.pixel(5, 5)), 0);
    QCOMPARE(qAlpha(half.pixel(0, 5)), 255);
    QCOMPARE(qAlpha(half.pixel(9, 5)), 0);
    QCOMPARE(first.pixel(5, 5), qRgba(200, 40, 40, 255));
}

// The close arrives while the run yields: the run stops there, no piece of a later image
// is written, no "Done." is shown, and nothing crashes.
void MainWindowTest::closingDuringRun_stopsWithoutFinishing()
{
    MainWindowFixture fixture;
    const auto form = splitReady(fixture, 3);
    // Queued before the click, the close fires the first time the run lets the event loop run.
    QTimer::singleShot(0, form.get(), &QWidget::close);

    QTest::mouseClick(control<QPushButton>(*form, "PushButton2"), Qt::LeftButton);

    QVERIFY(form->isClosing());
    QVERIFY(!form->isVisible());
    QVERIFY(fixture.dialogs.messages().isEmpty());
    const QStringList pieces = QDir(fixture.box.path(QStringLiteral("out")))
                                   .entryList({QStringLiteral("*.bmp")}, QDir::Files);
    // Three pictures would make 18 pieces, so fewer than 18 and no piece of pic3 show the run
    // ended early.
    QVERIFY2(pieces.size() < 18, qPrintable(pieces.join(u' ')));
    QVERIFY(!pieces.contains(QStringLiteral("pic3_0001.bmp")));
}

// Esc while the third piece is under way: that piece is finished, the run ends as usual
// (tool file removed, bar reset) and says how far it came; the Start button tells about Esc
// only while a run is going.
void MainWindowTest::escDuringRun_stopsAfterThePieceInHand()
{
    MainWindowFixture fixture;
    const auto form = splitReady(fixture, 3);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* start = control<QPushButton>(*form, "PushButton2");
    const QString idleToolTip = start->toolTip();
    const QString out = fixture.box.path(QStringLiteral("out"));
    QString toolTipDuringRun;
    bool stopNowAtEsc = false;
    int piecesAtEsc = -1;
    QTimer watch;
    // With a zero interval the check runs each time the run yields. It waits for 2 pieces on disk,
    // sends Esc once (piecesAtEsc guards that), records the tooltip and reads the stop flag right
    // away.
    connect(&watch, &QTimer::timeout, form.get(), [&] {
        const int pieces = QDir(out).entryList({QStringLiteral("*.bmp")}, QDir::Files).size();
        if (piecesAtEsc < 0 && pieces == 2) {
            piecesAtEsc = pieces;
            toolTipDuringRun = start->toolTip();
            QTest::keyClick(control<QLineEdit>(*form, "txtRows"), Qt::Key_Escape);
            stopNowAtEsc = pantilo::stopNowRequested(); // a decode or a tool wait gives up too
        }
    });
    watch.start(0);

    QTest::mouseClick(start, Qt::LeftButton);
    watch.stop();

    QVERIFY(stopNowAtEsc);
    // The flag is cleared once the run ends, so it does not carry into later work.
    QVERIFY(!pantilo::stopNowRequested());

    QCOMPARE(toolTipDuringRun, QStringLiteral("Press Esc to stop"));
    QCOMPARE(start->toolTip(), idleToolTip);
    const QStringList pieces = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The piece under way when Esc came may be finished, so 2 or 3 files count; hidden files are
    // listed too so nothing left behind is missed.
    QVERIFY2(pieces.size() == 2 || pieces.size() == 3, qPrintable(pieces.join(u' ')));
    QCOMPARE(fixture.dialogs.messages(),
             QStringList{QStringLiteral("Stopped after %1 of 18 pieces.").arg(pieces.size())});
    QCOMPARE(fixture.dialogs.errorReports(), QStringList());
    QVERIFY(!QFile::exists(fixture.box.path(QStringLiteral("exiftool"))));
    QCOMPARE(control<pantilo::TextProgressBar>(*form, "ProgressBar1")->text(),
             QStringLiteral("Progress Bar"));
    QCOMPARE(form->mousePointer(), pantilo::MousePointer::Default);
    QVERIFY(!form->splitRun().inProgress());
    QVERIFY(form->isVisible());
    // The next run is not stopped by this one's Esc.
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(fixture.dialogs.messages().last(), QStringLiteral("Done."));
}

void MainWindowTest::escWhileIdle_doesNothing()
{
    MainWindowFixture fixture;
    const auto form = splitReady(fixture, 1);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(control<QLineEdit>(*form, "txtRows"), Qt::Key_Escape);
    // Esc while idle sets no stop flag, so the run started next finishes with Done.
    QVERIFY(!pantilo::stopNowRequested()); // a preview decoding now is no run to stop
    QTest::mouseClick(control<QPushButton>(*form, "PushButton2"), Qt::LeftButton);
    QCOMPARE(fixture.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QVERIFY(form->isVisible());
}

// A folder dropped on the list is walked with the window's yield: closing the window in the
// middle of the walk ends it there, and nothing is added after the close.
void MainWindowTest::closingDuringDroppedFolderWalk_stopsTheWalk()
{
    MainWindowFixture fixture;
    QStringList tree;
    // Twenty folders, each with one picture two levels down, give the walk many steps to yield
    // between.
    for (int folder = 0; folder < 20; ++folder)
        tree << QStringLiteral("drop/f%1/sub/a.jpg").arg(folder);
    fixture.box.fill(tree);
    const auto form = fixture.open();
    form->show();
    auto* list = control<pantilo::FileListView>(*form, "ListView1");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fixture.box.path(QStringLiteral("drop")))});
    // The close is queued to fire at the walk's first yield; no entries means it came before any
    // picture was added.
    QTimer::singleShot(0, form.get(), &QWidget::close);

    // Qt hands a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &enter);
    // The drop that follows goes to the list only because this drag entry was accepted.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &drop);

    QVERIFY(drop.isAccepted());
    QVERIFY(form->isClosing());
    QCOMPARE(form->entryCount(), 0);
}

void MainWindowTest::listColumn_keepsItsDesignedWidthWhenShown()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* list = control<pantilo::FileListView>(*form, "ListView1");
    // 467 px is the column's designed width, and the header's section agrees once the window is
    // shown.
    QCOMPARE(list->columnWidth(0), 467);
    QCOMPARE(list->header()->sectionSize(0), 467);
}

void MainWindowTest::listEntries_exposeTheirFullPath()
{
    MainWindowFixture fixture;
    const auto form = fixture.open();
    auto* list = control<pantilo::FileListView>(*form, "ListView1");
    const QString path = QStringLiteral("/photos/2024/a very long folder name/holiday.jpg");
    list->addListEntry(QStringLiteral("/b.jpg"));
    list->addListEntry(path);
    QCOMPARE(list->topLevelItem(1)->toolTip(0), path);
    // The full path is offered as the tooltip and as accessible text, both on the item and through
    // the model index.
    QCOMPARE(list->topLevelItem(1)->data(0, Qt::AccessibleTextRole).toString(), path);
    QCOMPARE(list->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), path);
}

void MainWindowTest::openedFiles_joinTheList()
{
    MainWindowFixture fixture;
    const std::unique_ptr<MainWindow> window = fixture.open();
    auto* list = window->findChild<pantilo::FileListView*>(QStringLiteral("ListView1"));
    QVERIFY(list);
    const int before = list->entryCount();
    const QString first = fixture.box.writeImage(QStringLiteral("one.jpg"), 10, 10, "JPEG");
    const QString second = fixture.box.writeImage(QStringLiteral("two words.png"), 10, 10, "PNG");

    // The first argument is the program's name and is not added; the missing gone.jpg is left out
    // too.
    window->openFiles(pantilo::filesToOpen(
        {QStringLiteral("pantilo"), first, fixture.box.path(QStringLiteral("gone.jpg")), second}));

    QCOMPARE(list->entryCount(), before + 2);
    QCOMPARE(list->entryText(before + 1), first);
    // Only the two existing files join the list, in the order given, after any entries already
    // there.
    QCOMPARE(list->entryText(before + 2), second);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
