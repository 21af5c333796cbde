/*
 * Drives a shown FileListView with synthetic mouse and key events. It checks how entries are kept,
 * removed, cleared and reordered by dragging with the left button held, how the hourglass pointer
 * blocks changes, and which pointers appear. ListFixture owns the fakes and the view, fills the
 * list, supplies a fake screen row through setCursorPositionSource, and maps one-based entry
 * positions to viewport points. Tests that send events first wait for the window to be exposed,
 * since item rectangles depend on it. entryToReveal is also checked on its own as a pure rule.
 */
#include "filelist/filelistview.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakepointer.h"
#include "tests/support/sandbox.h"

#include <QApplication>
#include <QImageWriter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

using namespace pantilo;

namespace {

// A shown list whose entries are the given texts, and the mouse over it.
class ListFixture {
public:
    explicit ListFixture(const QStringList& texts)
    {
        for (const QString& text : texts)
            list.addListEntry(text);
        // The list reads the pointer's screen row from this lambda instead of the real cursor;
        // tests change screenY to pick the scrolling case.
        list.setCursorPositionSource([this] { return QPoint(0, screenY); });
        list.resize(400, 300);
        list.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&list); }

    QPoint centreOf(int position) const
    {
        // Positions are one-based while top-level item indexes are zero-based.
        return list.visualItemRect(list.topLevelItem(position - 1)).center();
    }
    void press(int position)
    {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOf(position));
    }
    void release(int position)
    {
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centreOf(position));
    }
    // A move with or without the button held; the list tracks the button itself.
    void moveTo(const QPoint& where, Qt::MouseButtons held = Qt::LeftButton)
    {
        // Built by hand so the held buttons can be set: the event's own button is NoButton, as for
        // a real move, and "held" fills in the buttons state.
        QMouseEvent move(QEvent::MouseMove, where, list.viewport()->mapToGlobal(where),
                         Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
    }
    void moveTo(int position, Qt::MouseButtons held = Qt::LeftButton)
    {
        moveTo(centreOf(position), held);
    }
    QStringList texts() const
    {
        QStringList result;
        for (int n = 1; n <= list.entryCount(); ++n)
            result << list.entryText(n);
        return result;
    }

    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list{dialogs, pointer};
    // 330 lies between rows 305 and 364, for which revealRule expects no entry to be revealed, so
    // by default a drag scrolls nothing.
    int screenY = 330;
};

// Writes a solid red 32x32 ICO; it returns an empty string if the write fails, which the caller's
// QVERIFY catches.
QString writeIcon(const SandBox& box)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = box.path("drag.ico");
    QImageWriter writer(path, "ico");
    return writer.write(image) ? path : QString();
}

} // namespace

class FileListViewTest : public QObject {
    Q_OBJECT
private slots:
    void entries_keepDuplicatesInOrder();
    void listShowsItsToolTip();
    void removal_data();
    void removal();
    void otherKeys_leaveListUnchanged_data();
    void otherKeys_leaveListUnchanged();
    void clear_isRefusedWhileBusy();
    void reorder_carriesTheTextAlong();
    void reorder_exchangesNoDuplicates();
    void reorder_onlyWhileButtonIsHeld();
    void reorder_removedDraggedEntryCountsAsNone();
    void pointerHousekeeping_data();
    void pointerHousekeeping();
    void revealRule_data();
    void revealRule();
    void reorder_scrollsNextEntryIntoView_data();
    void reorder_scrollsNextEntryIntoView();
    void dragPointer_shownWhileMoving_data();
    void dragPointer_shownWhileMoving();
};

void FileListViewTest::entries_keepDuplicatesInOrder()
{
    ListFixture fixture({"/a.jpg", "/b.jpg", "/a.jpg"});
    QCOMPARE(fixture.list.entryCount(), 3);
    QCOMPARE(fixture.texts(), QStringList({"/a.jpg", "/b.jpg", "/a.jpg"}));
    // Asking past the last entry gives an empty string.
    QCOMPARE(fixture.list.entryText(4), QString());
}

void FileListViewTest::listShowsItsToolTip()
{
    ListFixture fixture({});
    QCOMPARE(fixture.list.toolTip(),
             QString("Drag and drop files here. Double-click item to remove it. Move | line to "
                     "right and out of window to reveal full names."));
}

void FileListViewTest::removal_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("selected"); // 0 for none
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"1", "2", "3"};
    // Busy means the pointer is the hourglass; then neither double-click nor Delete removes
    // anything.
    QTest::newRow("double-click removes that entry")
        << 3 << 2 << true << false << QStringList{"1", "3"};
    QTest::newRow("Delete removes the selected entry")
        << 3 << 3 << false << false << QStringList{"1", "2"};
    QTest::newRow("double-click while busy") << 3 << 2 << true << true << all;
    QTest::newRow("Delete while busy") << 3 << 2 << false << true << all;
    QTest::newRow("Delete without a selection") << 3 << 0 << false << false << all;
    QTest::newRow("Delete on an empty list") << 0 << 0 << false << false << QStringList{};
}

void FileListViewTest::removal()
{
    QFETCH(int, entries);
    QFETCH(int, selected);
    QFETCH(bool, doubleClick);
    QFETCH(bool, busy);
    QFETCH(QStringList, expected);
    // Takes the first "entries" texts, so 0 gives an empty list.
    ListFixture fixture(QStringList{"1", "2", "3"}.mid(0, entries));
    QVERIFY(fixture.exposed());
    if (selected > 0)
        fixture.list.setCurrentItem(fixture.list.topLevelItem(selected - 1));
    // Custom stands here for a pointer that is not busy.
    fixture.pointer.pointer = busy ? MousePointer::Hourglass : MousePointer::Custom;
    if (doubleClick)
        QTest::mouseDClick(fixture.list.viewport(), Qt::LeftButton, {}, fixture.centreOf(selected));
    else
        QTest::keyClick(&fixture.list, Qt::Key_Delete);
    QCOMPARE(fixture.texts(), expected);
    // Removal shows no dialog.
    QVERIFY(fixture.dialogs.shown.isEmpty());
}

void FileListViewTest::otherKeys_leaveListUnchanged_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("letter") << int(Qt::Key_X);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

void FileListViewTest::otherKeys_leaveListUnchanged()
{
    QFETCH(int, key);
    ListFixture fixture({"1", "2"});
    QVERIFY(fixture.exposed());
    fixture.list.setCurrentItem(fixture.list.topLevelItem(0));
    // Neither another key nor typed letters change or rename an entry.
    QTest::keyClick(&fixture.list, Qt::Key(key));
    QTest::keyClicks(&fixture.list, "abc");
    QCOMPARE(fixture.texts(), QStringList({"1", "2"}));
    QVERIFY(fixture.list.findChildren<QLineEdit*>().isEmpty()); // no editor opened
}

void FileListViewTest::clear_isRefusedWhileBusy()
{
    ListFixture fixture({"1", "2"});
    // With the hourglass pointer clearEntries leaves the list alone; with the arrow it empties it.
    fixture.pointer.pointer = MousePointer::Hourglass;
    fixture.list.clearEntries();
    QCOMPARE(fixture.list.entryCount(), 2);
    fixture.pointer.pointer = MousePointer::Default;
    fixture.list.clearEntries();
    QCOMPARE(fixture.list.entryCount(), 0);
}

void FileListViewTest::reorder_carriesTheTextAlong()
{
    ListFixture fixture({"1", "2", "3", "4"});
    QVERIFY(fixture.exposed());
    // Pressing on entry 2 and moving over 3 and then 4 moves its text down one step per move, and
    // the selection and dragged entry follow it to position 4.
    fixture.press(2);
    fixture.moveTo(3);
    fixture.moveTo(4);
    QCOMPARE(fixture.texts(), QStringList({"1", "3", "4", "2"}));
    QCOMPARE(fixture.list.selectedEntry(), 4);
    QCOMPARE(fixture.list.draggedEntry(), 4);
    fixture.release(4);
    // A move without the button after the release reorders nothing.
    fixture.moveTo(1, Qt::NoButton);
    QCOMPARE(fixture.texts(), QStringList({"1", "3", "4", "2"}));
    QCOMPARE(fixture.list.draggedEntry(), 4); // stays set until the next click on an entry
}

void FileListViewTest::reorder_exchangesNoDuplicates()
{
    ListFixture fixture({"x", "a", "x"});
    QVERIFY(fixture.exposed());
    // Moving "x" from 1 to 2 swaps it with "a". Moving on to 3 meets the same text, so no exchange
    // happens and the selection and dragged entry stay at 2.
    fixture.press(1);
    fixture.moveTo(2);
    QCOMPARE(fixture.texts(), QStringList({"a", "x", "x"}));
    fixture.moveTo(3);
    QCOMPARE(fixture.texts(), QStringList({"a", "x", "x"}));
    QCOMPARE(fixture.list.selectedEntry(), 2);
    QCOMPARE(fixture.list.draggedEntry(), 2);
}

void FileListViewTest::reorder_onlyWhileButtonIsHeld()
{
    ListFixture fixture({"1", "2", "3"});
    QVERIFY(fixture.exposed());
    // Neither a selection alone nor a press followed by a release starts a reorder on a move
    // without the button.
    fixture.list.setCurrentItem(fixture.list.topLevelItem(0));
    fixture.moveTo(2, Qt::NoButton);
    QCOMPARE(fixture.texts(), QStringList({"1", "2", "3"}));
    fixture.press(1);
    fixture.release(1);
    fixture.moveTo(3, Qt::NoButton);
    QCOMPARE(fixture.texts(), QStringList({"1", "2", "3"}));
}

void FileListViewTest::reorder_removedDraggedEntryCountsAsNone()
{
    ListFixture fixture({"1", "2", "3", "4"});
    QVERIFY(fixture.exposed());
    fixture.press(2);
    // Deleting the dragged entry resets draggedEntry to 0, so later moves with the button held
    // reorder nothing.
    QTest::keyClick(&fixture.list, Qt::Key_Delete);
    QCOMPARE(fixture.list.draggedEntry(), 0);
    fixture.moveTo(3);
    fixture.moveTo(1);
    QCOMPARE(fixture.texts(), QStringList({"1", "3", "4"}));

    fixture.press(1);
    // Clearing the list resets draggedEntry as well.
    fixture.list.clearEntries();
    QCOMPARE(fixture.list.draggedEntry(), 0);
}

void FileListViewTest::pointerHousekeeping_data()
{
    QTest::addColumn<MousePointer>("before");
    QTest::addColumn<MousePointer>("after");
    // A plain move over the list turns the Custom pointer into Default and leaves Default and
    // Hourglass as they are.
    QTest::newRow("hand becomes the arrow") << MousePointer::Custom << MousePointer::Default;
    QTest::newRow("arrow stays") << MousePointer::Default << MousePointer::Default;
    QTest::newRow("hourglass stays") << MousePointer::Hourglass << MousePointer::Hourglass;
}

void FileListViewTest::pointerHousekeeping()
{
    QFETCH(MousePointer, before);
    QFETCH(MousePointer, after);
    ListFixture fixture({"1"});
    QVERIFY(fixture.exposed());
    fixture.pointer.pointer = before;
    fixture.moveTo(QPoint(5, 5), Qt::NoButton);
    QCOMPARE(fixture.pointer.pointer, after);
}

void FileListViewTest::revealRule_data()
{
    QTest::addColumn<int>("screenY");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("revealed");
    // Each row gives the screen row, the entry under the pointer and the entry count, and expects
    // the one-based entry to scroll into view, or 0. At row 304 the entry above is revealed (none
    // above entry 1), rows 305 and 364 reveal nothing, and rows 365 and 400 reveal the entry below
    // (none past the last).
    QTest::newRow("row 304 at entry 1: no entry 0") << 304 << 1 << 5 << 0;
    QTest::newRow("row 304 at entry 3") << 304 << 3 << 5 << 2;
    QTest::newRow("row 305 scrolls nothing") << 305 << 3 << 5 << 0;
    QTest::newRow("row 364 scrolls nothing") << 364 << 3 << 5 << 0;
    QTest::newRow("row 365 at the last entry") << 365 << 5 << 5 << 0;
    QTest::newRow("row 365 at entry 4") << 365 << 4 << 5 << 5;
    QTest::newRow("row 400 at entry 3") << 400 << 3 << 5 << 4;
}

void FileListViewTest::revealRule()
{
    QFETCH(int, screenY);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(int, revealed);
    QCOMPARE(FileListView::entryToReveal(screenY, position, count), revealed);
}

void FileListViewTest::reorder_scrollsNextEntryIntoView_data()
{
    QTest::addColumn<int>("screenY");
    QTest::addColumn<bool>("entry4Visible");
    QTest::newRow("row 400") << 400 << true;
    QTest::newRow("row 330") << 330 << false;
}

void FileListViewTest::reorder_scrollsNextEntryIntoView()
{
    QFETCH(int, screenY);
    QFETCH(bool, entry4Visible);
    QStringList texts;
    // Thirty entries so that the list can scroll.
    for (int i = 1; i <= 30; ++i)
        texts << QString::number(i);
    ListFixture fixture(texts);
    QVERIFY(fixture.exposed());
    FileListView& list = fixture.list;
    const int rowHeight = list.visualItemRect(list.topLevelItem(0)).height();
    // Sizes the viewport to three and a half rows, so entry 3 is fully visible and entry 4 is cut
    // off.
    list.resize(400, list.height() - list.viewport()->height() + rowHeight * 3 + rowHeight / 2);
    // Waits up to 2 s for the resize to take effect.
    QTRY_VERIFY_WITH_TIMEOUT(list.viewport()->height() < rowHeight * 4, 2000);
    const auto fullyVisible = [&](int position) {
        return list.viewport()->rect().contains(
            list.visualItemRect(list.topLevelItem(position - 1)));
    };
    QVERIFY(fullyVisible(3));
    QVERIFY(!fullyVisible(4));
    // Moving entry 2 onto position 3 at row 400 asks for entry 4 to be revealed (the revealRule
    // row "row 400 at entry 3"), while at row 330 nothing scrolls.
    fixture.screenY = screenY;
    fixture.press(2);
    fixture.moveTo(3);
    QCOMPARE(fixture.list.entryText(3), QString("2"));
    QCOMPARE(fullyVisible(4), entry4Visible);
}

void FileListViewTest::dragPointer_shownWhileMoving_data()
{
    QTest::addColumn<bool>("iconPresent");
    QTest::newRow("drag.ico present") << true;
    QTest::newRow("drag.ico missing") << false;
}

void FileListViewTest::dragPointer_shownWhileMoving()
{
    QFETCH(bool, iconPresent);
    SandBox box;
    // When the icon is missing, the path still names a file that doesn't exist.
    const QString icon = iconPresent ? writeIcon(box) : box.path("drag.ico");
    QVERIFY(!icon.isEmpty());
    ListFixture fixture({"1", "2"});
    QVERIFY(fixture.exposed());
    fixture.list.setDragPointerFile(icon);
    const Qt::CursorShape before = fixture.list.viewport()->cursor().shape();
    fixture.press(1);
    // While pressed, a loaded icon shows as a bitmap cursor; a missing icon leaves the shape
    // unchanged.
    QCOMPARE(fixture.list.viewport()->cursor().shape(), iconPresent ? Qt::BitmapCursor : before);
    fixture.moveTo(2);
    QCOMPARE(fixture.texts(), QStringList({"2", "1"}));
    fixture.release(2);
    // Release restores the arrow in both cases.
    QCOMPARE(fixture.list.viewport()->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(FileListViewTest)
#include "tst_filelistview.moc"
