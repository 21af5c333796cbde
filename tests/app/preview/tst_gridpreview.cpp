/*
 * Exercises the grid preview at two levels: the free functions gridOfFields and gridDescription,
 * which turn field texts into grid counts and then into a sentence for a picture size, and
 * GridPreviewController, which opens a GridPreviewWindow for the entry selected in a FileListView.
 * PreviewRig puts the list, a rows field and a columns field into one parent window with the
 * controller over them. Tests select entries, open the preview by key, action, context menu or a
 * direct call, then read the title, description and picture. init gives every test a fresh sandbox
 * and empty settings, so a remembered preview size lasts only within one test.
 */
#include "app/preview/gridpreview.h"
#include "app/window/textprogressbar.h"
#include "engine/host/settingkeys.h"
#include "filelist/filelistview.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/memorysettings.h"
#include "tests/support/sandbox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace pantilo;

namespace {

// Keeps whatever pointer it is given and hands it back, starting from Default, so the list gets a
// MainWindowPointer inside a plain parent window.
class FakePointer : public MainWindowPointer {
public:
    pantilo::MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(pantilo::MousePointer pointer) override { m_pointer = pointer; }

private:
    MousePointer m_pointer = MousePointer::Default;
};

// The part of the main window the preview attaches to: the list and the two fields, in a
// parent window, with the controller over them.
struct PreviewRig {
    // The members are built in declaration order: dialogs, pointer and window must exist before
    // the list and fields are created as children of window, and the controller comes last because
    // it takes references to them. The fields start at 2 rows and 3 columns, the grid most
    // expected descriptions below assume.
    explicit PreviewRig(MemorySettings& store)
        : list(new FileListView(dialogs, pointer, &window)), rows(new QLineEdit("2", &window)),
          columns(new QLineEdit("3", &window)), controller(*list, *rows, *columns, store, &window)
    {
    }

    // Adds the entries and selects the first.
    void addAndSelect(const QStringList& paths)
    {
        for (const QString& path : paths)
            list->addListEntry(path);
        // The first entry becomes current, which is the entry the controller previews.
        list->setCurrentItem(list->topLevelItem(0));
    }
    GridPreviewWindow* shown() const
    {
        // Null both before any preview window exists and after it is hidden, so tests can tell a
        // closed preview from an open one.
        GridPreviewWindow* preview = controller.window();
        return preview && preview->isVisible() ? preview : nullptr;
    }
    // The shown window once its picture is decoded; null when none is shown.
    GridPreviewWindow* loaded() const
    {
        GridPreviewWindow* preview = shown();
        // qWaitFor keeps the event loop running for up to 10 s so the decode can finish; on
        // timeout this returns null and the caller's QVERIFY fails instead of reading a
        // half-loaded window.
        if (preview && !QTest::qWaitFor([&] { return !preview->isLoading(); }, 10000))
            return nullptr;
        return preview;
    }

    FakeDialogs dialogs;
    FakePointer pointer;
    QWidget window;
    FileListView* list;
    QLineEdit* rows;
    QLineEdit* columns;
    GridPreviewController controller;
};

} // namespace

class GridPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void fieldTexts_giveTheGridTheRunCuts_data();
    void fieldTexts_giveTheGridTheRunCuts();
    void description_tellsPieceSizeAndDroppedPixels_data();
    void description_tellsPieceSizeAndDroppedPixels();
    void description_tellsTilesAndOverlap_data();
    void description_tellsTilesAndOverlap();
    void fieldSource_givesThePieceSizeAndOverlap();

    void key_opensThePreviewOfTheSelectedEntry_data();
    void key_opensThePreviewOfTheSelectedEntry();
    void keyWithoutSelection_opensNothingAndReachesTheList();
    void contextMenuAction_opensThePreview();
    void rightClickMenu_opensThePreviewAndLeavesNoMoveBehind();
    void fieldChange_updatesTheGridLive();
    void unusableFields_areSaidPlainly();
    void selectionChange_showsTheNewEntry();
    void fastSelectionChanges_showTheLatestEntry();
    void unreadableFile_isSaidPlainly_data();
    void unreadableFile_isSaidPlainly();
    void escape_closesAndTheSizeIsRemembered();
    void picture_isReducedForAHugeFile();

    void progressBarText_isItsAccessibleDescription();

private:
    // Held by pointer so init can replace it: reset destroys the previous test's sandbox and its
    // files.
    std::unique_ptr<SandBox> m_box;
    MemorySettings m_store;
};

void GridPreviewTest::init()
{
    m_box = std::make_unique<SandBox>();
    // Clears the settings store, so a preview size saved in one test never reaches the next.
    m_store = MemorySettings();
}

void GridPreviewTest::fieldTexts_giveTheGridTheRunCuts_data()
{
    // Example: "3.5" rows by "1" column gives a 4 × 1 grid with only 3 cut cells, and "1.5" by
    // "1.5" gives 2 × 2 with 2 cut. "2.5" by "3" gives 2 × 3 with all 6 cut. A count must round to
    // at least 1 and stay within 32767, so "0.5" and "40000" are both refused.
    QTest::addColumn<QString>("rowsText");
    QTest::addColumn<QString>("columnsText");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cutCells");
    QTest::newRow("whole numbers") << "2"
                                   << "3" << true << 2 << 3 << 6;
    QTest::newRow("blanks around") << " 2 "
                                   << "3 " << true << 2 << 3 << 6;
    QTest::newRow("a half rounds to even") << "2.5"
                                           << "3" << true << 2 << 3 << 6;
    QTest::newRow("3.5 rounds up, fewer cells cut") << "3.5"
                                                    << "1" << true << 4 << 1 << 3;
    QTest::newRow("fractions cut part of the grid") << "1.5"
                                                    << "1.5" << true << 2 << 2 << 2;
    QTest::newRow("largest count") << "32767"
                                   << "1" << true << 32767 << 1 << 32767;
    QTest::newRow("zero") << "0"
                          << "3" << false << 0 << 0 << 0;
    QTest::newRow("negative columns") << "2"
                                      << "-1" << false << 0 << 0 << 0;
    QTest::newRow("empty") << ""
                           << "3" << false << 0 << 0 << 0;
    QTest::newRow("letters") << "two"
                             << "3" << false << 0 << 0 << 0;
    QTest::newRow("number then letters") << "2x"
                                         << "3" << false << 0 << 0 << 0;
    QTest::newRow("a half rounds to zero") << "0.5"
                                           << "3" << false << 0 << 0 << 0;
    QTest::newRow("beyond 16 bits") << "40000"
                                    << "3" << false << 0 << 0 << 0;
}

void GridPreviewTest::fieldTexts_giveTheGridTheRunCuts()
{
    QFETCH(QString, rowsText);
    QFETCH(QString, columnsText);
    QFETCH(bool, usable);
    const std::optional<GridCounts> grid = gridOfFields(rowsText, columnsText);
    QCOMPARE(grid.has_value(), usable);
    // An unusable pair has no counts to read; QTEST then compares each count against the
    // same-named column of the current row.
    if (!usable)
        return;
    QTEST(grid->rows, "rows");
    QTEST(grid->columns, "columns");
    QTEST(grid->cutCells, "cutCells");
}

void GridPreviewTest::description_tellsPieceSizeAndDroppedPixels_data()
{
    // Example: 602 × 400 in 2 rows × 3 columns gives 602 / 3 = 200 remainder 2, so pieces are 200
    // px wide with 2 px dropped at the right. 1000 × 501 gives 333 remainder 1 across and 250
    // remainder 1 down. With 3 rows in 2 px, a piece would be under a pixel high, so the grid is
    // said not to fit.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cutCells");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("even") << 2 << 3 << 6 << QSize(600, 400)
                          << "2 rows × 3 columns, pieces of 200 × 200 px";
    QTest::newRow("one piece") << 1 << 1 << 1 << QSize(640, 480)
                               << "1 row × 1 column, pieces of 640 × 480 px";
    QTest::newRow("uneven width")
        << 2 << 3 << 6 << QSize(602, 400)
        << "2 rows × 3 columns, pieces of 200 × 200 px, 2 px dropped at the right";
    QTest::newRow("uneven height")
        << 2 << 3 << 6 << QSize(600, 401)
        << "2 rows × 3 columns, pieces of 200 × 200 px, 1 px dropped at the bottom";
    QTest::newRow("uneven both ways") << 2 << 3 << 6 << QSize(1000, 501)
                                      << "2 rows × 3 columns, pieces of 333 × 250 px, 1 px dropped "
                                         "at the right, 1 px at the bottom";
    QTest::newRow("cells under a pixel")
        << 3 << 1000 << 3000 << QSize(500, 2) << "3 rows × 1000 columns do not fit in 500 × 2 px.";
    QTest::newRow("part of the grid cut")
        << 2 << 2 << 2 << QSize(100, 100)
        << "2 rows × 2 columns, pieces of 50 × 50 px; the run writes only the first 2";
    // With a cut count below rows × columns the sentence says how many the run writes, and says
    // "none" when the count is 0.
    QTest::newRow("nothing cut")
        << 1 << 1 << 0 << QSize(100, 100)
        << "1 row × 1 column, pieces of 100 × 100 px; the run writes none of them";
}

void GridPreviewTest::description_tellsPieceSizeAndDroppedPixels()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, cutCells);
    QFETCH(QSize, size);
    QTEST(gridDescription({rows, columns, cutCells}, size), "text");
}

void GridPreviewTest::description_tellsTilesAndOverlap_data()
{
    // Example: 1000 × 500 in 400 × 250 tiles needs 3 columns, the last 1000 − 800 = 200 px wide,
    // and 2 rows, so 6 pieces. With rows and columns overlapping by 10 px, each 600 × 500 piece
    // grows on its one inner side to 610 × 510. A 100 px tile in the middle of 300 px grows on
    // both sides, 100 + 8 + 8 = 116. An empty overlap text and "0" both leave the overlap out of
    // the sentence. Any size is capped at the picture: a 2000 px tile on 640 × 480 is one piece,
    // and 500 px of overlap on 20 × 10 stops at 20 × 10.
    QTest::addColumn<bool>("byPieceSize");
    QTest::addColumn<QString>("first");  // rows, or the piece width
    QTest::addColumn<QString>("second"); // columns, or the piece height
    QTest::addColumn<QString>("overlap");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("tiles that fit") << true << "200"
                                    << "100"
                                    << "" << QSize(600, 400) << "12 pieces of 200 × 100 px";
    QTest::newRow("narrower last column")
        << true << "400"
        << "250"
        << "" << QSize(1000, 500) << "6 pieces of 400 × 250 px, the last column 200 px wide";
    QTest::newRow("shorter last row")
        << true << "500"
        << "400"
        << "" << QSize(1000, 500) << "4 pieces of 500 × 400 px, the last row 100 px high";
    QTest::newRow("both")
        << true << "400"
        << "400"
        << "0" << QSize(1000, 500)
        << "6 pieces of 400 × 400 px, the last column 200 px wide, the last row 100 px high";
    QTest::newRow("tile larger than the picture")
        << true << "2000"
        << "2000"
        << "" << QSize(640, 480) << "1 piece of 640 × 480 px";
    QTest::newRow("rows and columns overlapping by 10")
        << false << "2"
        << "2"
        << "10" << QSize(1200, 1000)
        << "2 rows × 2 columns, pieces of 600 × 500 px; overlapping by 10 px, pieces up to 610 × "
           "510 px";
    QTest::newRow("tiles overlapping, inner pieces grow on both sides")
        << true << "100"
        << "100"
        << "8" << QSize(300, 300)
        << "9 pieces of 100 × 100 px; overlapping by 8 px, pieces up to 116 × 116 px";
    QTest::newRow("overlap beyond the picture")
        << true << "10"
        << "10"
        << "500" << QSize(20, 10)
        << "2 pieces of 10 × 10 px; overlapping by 500 px, pieces up to 20 × 10 px";
}

void GridPreviewTest::description_tellsTilesAndOverlap()
{
    QFETCH(bool, byPieceSize);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, overlap);
    QFETCH(QSize, size);
    GridFieldTexts texts;
    texts.byPieceSize = byPieceSize;
    (byPieceSize ? texts.pieceWidth : texts.rows) = first;
    (byPieceSize ? texts.pieceHeight : texts.columns) = second;
    texts.overlap = overlap;
    const std::optional<GridCounts> grid = gridOfFields(texts);
    QVERIFY(grid);
    QTEST(gridDescription(*grid, size), "text");
}

// The window's piece size choice and overlap reach the preview through its field source.
void GridPreviewTest::fieldSource_givesThePieceSizeAndOverlap()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("a.png", 90, 60)});
    GridFieldTexts texts;
    texts.byPieceSize = true;
    texts.pieceWidth = QStringLiteral("40");
    texts.pieceHeight = QStringLiteral("40");
    // The lambda captures texts by reference, so later edits to texts reach the controller each
    // time followFields reads the source again.
    rig.controller.setFieldSource([&texts] { return texts; });
    rig.controller.previewSelectedEntry();
    QVERIFY(rig.loaded());
    // 90 × 60 in 40 × 40 tiles: 3 columns, the last 90 − 80 = 10 px wide, and 2 rows, the last 60
    // − 40 = 20 px high, so 6 pieces.
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("6 pieces of 40 × 40 px, the last column 10 px wide, the last row "
                            "20 px high"));

    // A negative overlap and, below, a zero piece height each get their own "No grid" sentence.
    texts.overlap = QStringLiteral("-2");
    rig.controller.followFields();
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("No grid: the overlap must be a whole number of pixels from 0."));
    texts.overlap = QStringLiteral("5");
    texts.pieceHeight = QStringLiteral("0");
    rig.controller.followFields();
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("No grid: the piece width and height must be whole numbers of pixels "
                            "from 1."));
    texts.pieceHeight = QStringLiteral("60");
    rig.controller.followFields();
    // With 40 × 60 tiles there is one row, so only the width grows: the inner piece becomes 40 + 5
    // + 5 = 50 px, and the height stays at the picture's 60.
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("3 pieces of 40 × 60 px, the last column 10 px wide; overlapping by "
                            "5 px, pieces up to 50 × 60 px"));
    QVERIFY(!rig.shown()->grab().isNull()); // paints the tiles and the overlap
}

void GridPreviewTest::key_opensThePreviewOfTheSelectedEntry_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Enter is sent with KeypadModifier because a keypad press carries that modifier.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void GridPreviewTest::key_opensThePreviewOfTheSelectedEntry()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("in/photo.jpg", 601, 400, "JPEG")});

    QTest::keyClick(rig.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    GridPreviewWindow* preview = rig.loaded();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Grid Preview - photo.jpg"));
    // 601 / 3 = 200 remainder 1, so one pixel is dropped at the right; 400 / 2 = 200 leaves none
    // at the bottom.
    QCOMPARE(
        preview->description(),
        QStringLiteral("2 rows × 3 columns, pieces of 200 × 200 px, 1 px dropped at the right"));
    // The preview is a non-modal child of the rig's window, and the key left the list's single
    // entry in place.
    QVERIFY(!preview->isModal());
    QCOMPARE(preview->parentWidget(), &rig.window);
    QCOMPARE(rig.list->entryCount(), 1);
}

void GridPreviewTest::keyWithoutSelection_opensNothingAndReachesTheList()
{
    PreviewRig rig(m_store);
    rig.list->addListEntry(m_box->writeImage("a.png", 30, 20));
    rig.list->addListEntry(m_box->writeImage("b.png", 30, 20));
    rig.list->clearSelection();
    QTest::keyClick(rig.list, Qt::Key_Space);
    QVERIFY(!rig.shown());
    // With nothing selected the preview action is also disabled, so the context menu cannot open a
    // preview either.
    QVERIFY(!rig.controller.previewAction()->isEnabled());
    // Delete still removes the selected entry: the preview takes only its own keys.
    rig.list->setCurrentItem(rig.list->topLevelItem(0));
    QTest::keyClick(rig.list, Qt::Key_Delete);
    QCOMPARE(rig.list->entryCount(), 1);
}

void GridPreviewTest::contextMenuAction_opensThePreview()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("a.png", 90, 60)});
    QAction* action = rig.controller.previewAction();
    // ActionsContextMenu makes the list's own actions its right-click menu, which is why the
    // action must be among them.
    QCOMPARE(rig.list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(rig.list->actions().contains(action));
    QCOMPARE(action->text(), QStringLiteral("Preview Grid"));
    QVERIFY(action->isEnabled());

    action->trigger();

    QVERIFY(rig.loaded());
    // 90 × 60 in 2 × 3 divides evenly into 30 × 30 pieces.
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("2 rows × 3 columns, pieces of 30 × 30 px"));
}

void GridPreviewTest::rightClickMenu_opensThePreviewAndLeavesNoMoveBehind()
{
    PreviewRig rig(m_store);
    const QString first = m_box->writeImage("a.png", 90, 60);
    const QString second = m_box->writeImage("b.png", 30, 20);
    rig.list->addListEntry(first);
    rig.list->addListEntry(second);
    rig.list->resize(300, 200);
    QWidget* viewport = rig.list->viewport();
    const QPoint onFirst = rig.list->visualItemRect(rig.list->topLevelItem(0)).center();
    const QPoint onSecond = rig.list->visualItemRect(rig.list->topLevelItem(1)).center();
    const auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    QStringList menuTexts;
    // A zero timer fires once the menu's own event loop runs, while the popup is open; it records
    // the menu texts, makes the first action active and presses Return to trigger it. If no popup
    // is open it does nothing, and the text comparison below fails.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            menuTexts << action->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });

    // A right press selects the entry under the pointer; the menu then takes the release.
    send(QEvent::MouseButtonPress, onFirst, Qt::RightButton, Qt::RightButton);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onFirst, viewport->mapToGlobal(onFirst));
    QCoreApplication::sendEvent(viewport, &menuEvent);

    QCOMPARE(menuTexts, QStringList{QStringLiteral("Preview Grid")});
    QVERIFY(rig.loaded());
    QCOMPARE(rig.shown()->windowTitle(), QStringLiteral("Grid Preview - a.png"));
    // Hovering over the other entry afterwards, no button held, moves nothing.
    send(QEvent::MouseMove, onSecond, Qt::NoButton, Qt::NoButton);
    // Entry texts are read from index 1, as these checks show: the two entries still stand in the
    // order they were added.
    QCOMPARE(rig.list->entryText(1), first);
    QCOMPARE(rig.list->entryText(2), second);
}

void GridPreviewTest::fieldChange_updatesTheGridLive()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("a.png", 90, 60)});
    rig.controller.previewSelectedEntry();
    QVERIFY(rig.loaded());

    // setText alone updates the description with no waiting, so the controller follows the field's
    // change as it happens. 60 / 4 = 15 px high; then 90 / 7 = 12 remainder 6 across.
    rig.rows->setText(QStringLiteral("4"));
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("4 rows × 3 columns, pieces of 30 × 15 px"));
    rig.columns->setText(QStringLiteral("7"));
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("4 rows × 7 columns, pieces of 12 × 15 px, 6 px dropped at the right"));
}

void GridPreviewTest::unusableFields_areSaidPlainly()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("a.png", 90, 60)});
    rig.rows->setText(QStringLiteral("two"));
    rig.controller.previewSelectedEntry();
    QVERIFY(rig.loaded());
    const QString plain =
        QStringLiteral("No grid: rows and columns must be numbers from 1 to 32767.");
    QCOMPARE(rig.shown()->description(), plain);
    // A bad field hides only the grid sentence; the decoded picture is still there.
    QVERIFY(!rig.shown()->picture().image.isNull()); // the picture is still shown

    rig.rows->setText(QStringLiteral("1"));
    rig.columns->setText(QString());
    // Rows fixed but columns emptied gives the same sentence: one message serves for any unusable
    // rows or columns.
    QCOMPARE(rig.shown()->description(), plain);
}

void GridPreviewTest::selectionChange_showsTheNewEntry()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("a.png", 90, 60), m_box->writeImage("b.png", 31, 21)});
    rig.controller.previewSelectedEntry();
    QVERIFY(rig.loaded());

    rig.list->setCurrentItem(rig.list->topLevelItem(1));

    // The title follows the new entry at once, while the description waits for the new decode. 31
    // / 3 = 10 remainder 1 and 21 / 2 = 10 remainder 1.
    QCOMPARE(rig.shown()->windowTitle(), QStringLiteral("Grid Preview - b.png"));
    QVERIFY(rig.loaded());
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("2 rows × 3 columns, pieces of 10 × 10 px, 1 px dropped at the right, "
                            "1 px at the bottom"));
}

void GridPreviewTest::fastSelectionChanges_showTheLatestEntry()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("a.png", 3000, 2000), m_box->writeImage("b.png", 40, 20),
                      m_box->writeImage("c.png", 31, 21)});
    rig.controller.previewSelectedEntry();
    // The 3000 × 2000 picture is large enough that its decode is still under way when this is read
    // straight after opening.
    QCOMPARE(rig.shown()->description(), QStringLiteral("Reading a.png…"));
    rig.list->setCurrentItem(rig.list->topLevelItem(1));
    rig.list->setCurrentItem(rig.list->topLevelItem(2));

    QVERIFY(rig.loaded());
    QCOMPARE(rig.shown()->windowTitle(), QStringLiteral("Grid Preview - c.png"));
    // The full size of c.png shows that the reads for a.png and b.png, started earlier, did not
    // replace the latest one.
    QCOMPARE(rig.shown()->picture().fullSize, QSize(31, 21));
    QCOMPARE(rig.shown()->description(),
             QStringLiteral("2 rows × 3 columns, pieces of 10 × 10 px, 1 px dropped at the right, "
                            "1 px at the bottom"));
}

void GridPreviewTest::unreadableFile_isSaidPlainly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("text");
    // One file is written with bytes that are not a picture and the other is never written, so
    // each gives its own reason.
    QTest::newRow("broken JPEG") << "broken.jpg" << true
                                 << "Cannot read broken.jpg: Invalid picture.";
    QTest::newRow("missing file") << "gone.png" << false << "Cannot read gone.png: File not found.";
}

void GridPreviewTest::unreadableFile_isSaidPlainly()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    if (written)
        m_box->writeFile(name, QByteArray("\xFF\xD8\xFF\xE0 not really", 15));
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->path(name)});

    QTest::keyClick(rig.list, Qt::Key_Space);

    QVERIFY(rig.loaded());
    QCOMPARE(rig.shown()->windowTitle(), QStringLiteral("Grid Preview - ") + name);
    QTEST(rig.shown()->description(), "text");
    QVERIFY(rig.shown()->picture().image.isNull());
    rig.rows->setText(QStringLiteral("5")); // the fields don't hide the failure
    // A field change does not replace the reading error with a grid sentence.
    QTEST(rig.shown()->description(), "text");
    QVERIFY(!rig.shown()->grab().isNull()); // paints without a picture
}

void GridPreviewTest::escape_closesAndTheSizeIsRemembered()
{
    {
        // The inner scope destroys the first rig, so the second builds a new controller that can
        // only learn the size from m_store.
        PreviewRig rig(m_store);
        rig.addAndSelect({m_box->writeImage("a.png", 90, 60)});
        rig.controller.previewSelectedEntry();
        GridPreviewWindow* preview = rig.loaded();
        QVERIFY(preview);
        preview->resize(500, 380);

        QTest::keyClick(preview, Qt::Key_Escape);

        QVERIFY(!rig.shown());
        // Closing with Escape stores the window size as width "x" height under the preview size
        // key.
        QCOMPARE(m_store.values.value(pantilo::SettingKeys::PreviewSize.name),
                 QStringLiteral("500x380"));
    }
    PreviewRig again(m_store);
    again.addAndSelect({m_box->writeImage("a.png", 90, 60)});
    again.controller.previewSelectedEntry();
    QVERIFY(again.shown());
    QCOMPARE(again.shown()->size(), QSize(500, 380));
}

void GridPreviewTest::picture_isReducedForAHugeFile()
{
    PreviewRig rig(m_store);
    rig.addAndSelect({m_box->writeImage("wide.png", 4000, 1000)});
    rig.controller.previewSelectedEntry();
    QVERIFY(rig.loaded());
    const PreviewPicture& picture = rig.shown()->picture();
    QCOMPARE(picture.fullSize, QSize(4000, 1000));
    // 4000 × 1000 is shown at 1280 × 320, one 3.125th, keeping its shape, while the description
    // still uses the full size: 4000 / 3 = 1333 remainder 1 and 1000 / 2 = 500.
    QCOMPARE(picture.image.size(), QSize(1280, 320));
    QCOMPARE(
        rig.shown()->description(),
        QStringLiteral("2 rows × 3 columns, pieces of 1333 × 500 px, 1 px dropped at the right"));
}

void GridPreviewTest::progressBarText_isItsAccessibleDescription()
{
    TextProgressBar bar;
    ProgressBarAdapter adapter(bar);
    bar.setFormat(QStringLiteral("Progress Bar"));
    // Before any text is set, the bar's format is also its accessible description.
    QCOMPARE(bar.accessibleDescription(), QStringLiteral("Progress Bar"));

    adapter.setText(QStringLiteral("Processing: holiday.jpg"));

    QCOMPARE(bar.text(), QStringLiteral("Processing: holiday.jpg"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(accessible);
    // After the adapter sets a text, assistive tools read that same text as the bar's Description
    // through QAccessible.
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Processing: holiday.jpg"));
}

QTEST_MAIN(GridPreviewTest)
#include "tst_gridpreview.moc"
