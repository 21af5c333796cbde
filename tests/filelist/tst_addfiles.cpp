/*
 * Exercises the ways files reach a FileListView: the string built from a file-dialog selection,
 * the addImageFiles flow answered by FakeDialogs, and dropped paths given either to
 * addDroppedPaths directly or through the view's drag-and-drop handlers. Each test makes fresh
 * FakeDialogs and FakePointer objects and hands them to the view. It then reads the entries back
 * with entriesOf, or with relativeEntries when the files live in a SandBox whose root changes per
 * run. The fakes record which dialogs were shown and which pointers were set, so tests check side
 * effects as well as list contents. A dialog answer must be queued before the call that shows the
 * dialog.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"
#include "filelist/addfiles.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakepointer.h"
#include "tests/support/sandbox.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace pantilo;

namespace {

// Entries are numbered from 1 through entryCount, so the loop is one-based and yields the texts in
// list order.
QStringList entriesOf(const FileListView& list)
{
    QStringList texts;
    for (int n = 1; n <= list.entryCount(); ++n)
        texts << list.entryText(n);
    return texts;
}

// Cuts the sandbox path and the separator after it, e.g. with the box at /tmp/x, "/tmp/x/A/1.jpg"
// becomes "A/1.jpg". This keeps expectations independent of where the sandbox was made, and it
// assumes every entry lies under the box.
QStringList relativeEntries(const FileListView& list, const SandBox& box)
{
    QStringList texts;
    for (const QString& text : entriesOf(list))
        texts << text.mid(box.path().size() + 1);
    return texts;
}

// Builds drag data as a URL list of local files. The caller owns the returned object; the tests
// wrap it in QScopedPointer.
QMimeData* fileListData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Text-only drag data with no URLs, whose content merely looks like a path, to show that text is
// never read as a file list.
QMimeData* textData()
{
    auto* data = new QMimeData;
    data->setText("/tmp/not/a/file/list.jpg");
    return data;
}

// The list with its drag-and-drop handlers in reach: a test has no drag session for the
// application to route events through.
class DropTarget : public FileListView {
public:
    using FileListView::dragEnterEvent;
    using FileListView::dragMoveEvent;
    using FileListView::dropEvent;
    using FileListView::FileListView;
};

} // namespace

class AddFilesTest : public QObject {
    Q_OBJECT
private slots:
    void dialogResult_data();
    void dialogResult();
    void dialogResult_mustFitTheBuffer();
    void addImageFiles_data();
    void addImageFiles();
    void addImageFiles_cancelAddsNothing();
    void addImageFiles_tooManyFiles();
    void drop_addsFilesAndWalksFolders();
    void drop_hiddenFilesInFolders_data();
    void drop_hiddenFilesInFolders();
    void drop_vanishedPathIsIgnored();
    void dragOver_acceptsOnlyFileLists_data();
    void dragOver_acceptsOnlyFileLists();
    void dropEvent_addsDroppedFiles();
    void droppedPaths_keepTheNamesBytes_data();
    void droppedPaths_keepTheNamesBytes();
    void dropEvent_plainTextAddsNothing();
};

void AddFilesTest::dialogResult_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("expected");
    // An empty selection, as from a cancelled dialog, yields an empty string.
    QTest::newRow("nothing") << QStringList{} << QString();
    QTest::newRow("one file as is") << QStringList{"/pics/a.jpg"} << "/pics/a.jpg";
    // With several files the result is the folder followed by the bare names, all joined by NUL
    // characters: "/pics", NUL, "a.jpg", NUL, "b.png".
    QTest::newRow("two in a folder") << QStringList{"/pics/a.jpg", "/pics/b.png"}
                                     << QStringList({"/pics", "a.jpg", "b.png"}).join(QChar(0));
    // For files in the root the folder part is "/" itself, not an empty string.
    QTest::newRow("two in the root")
        << QStringList{"/a.jpg", "/b.png"} << QStringList({"/", "a.jpg", "b.png"}).join(QChar(0));
}

void AddFilesTest::dialogResult()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, expected);
    QCOMPARE(FileDialogResult(chosen), expected);
}

void AddFilesTest::dialogResult_mustFitTheBuffer()
{
    // The longest path that still fits: "/" plus fileDialogBufferSize - 2 letters, one character
    // short of the buffer size.
    const QString longest = "/" + QString(fileDialogBufferSize - 2, 'a');
    QCOMPARE(FileDialogResult({longest}), longest);
    try {
        // One more letter brings the length up to fileDialogBufferSize, which must throw
        // RuntimeError with FileDialogBufferTooSmall; QFAIL runs only if nothing was thrown.
        FileDialogResult({longest + "a"});
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(FileDialogBufferTooSmall));
    }
}

void AddFilesTest::addImageFiles_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one file") << QStringList{"/Pics/a.jpg"} << QStringList{"/Pics/a.jpg"};
    // Joining the "/" folder with each name must not double the separator, so "/a.jpg" stays
    // "/a.jpg" rather than becoming "//a.jpg".
    QTest::newRow("two in the root, single separators")
        << QStringList{"/a.jpg", "/b.png"} << QStringList{"/a.jpg", "/b.png"};
    QTest::newRow("several, in dialog order")
        << QStringList{"/Pics/c.gif", "/Pics/a.jpg", "/Pics/b.bmp"}
        << QStringList{"/Pics/c.gif", "/Pics/a.jpg", "/Pics/b.bmp"};
    // A single chosen path keeps its doubled slash as given, while the next row shows that several
    // paths have it collapsed, so only multi-selection results are normalised.
    QTest::newRow("one file is not collapsed")
        << QStringList{"/Pics//x/a.jpg"} << QStringList{"/Pics//x/a.jpg"};
    QTest::newRow("several are collapsed") << QStringList{"/Pics//x/a.jpg", "/Pics//x/b.jpg"}
                                           << QStringList{"/Pics/x/a.jpg", "/Pics/x/b.jpg"};
}

void AddFilesTest::addImageFiles()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list(dialogs, pointer);
    // A prior entry shows that addImageFiles appends rather than replaces; in the first row the
    // same path is added again and the duplicate is kept.
    list.addListEntry("/Pics/a.jpg");
    // Queued before the call, because the fake answers the next file dialog from this queue.
    dialogs.fileAnswers.enqueue(chosen);
    pantilo::addImageFiles(list, dialogs);
    QCOMPARE(entriesOf(list), QStringList{"/Pics/a.jpg"} + expected);
    // Exactly one dialog is shown, with this prompt and this filter listing the accepted image
    // extensions.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.first().text,
             QString("Add File(s) - Use Ctrl & Shift to select multiple files"));
    QCOMPARE(dialogs.shown.first().extra,
             QString("Image Files (*.bmp *.jpg *.jpeg *.jpe *.gif *.png *.tif *.tiff *.webp "
                     "*.heic *.heif *.hif *.avif)"));
}

void AddFilesTest::addImageFiles_cancelAddsNothing()
{
    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list(dialogs, pointer);
    // With no answer queued the dialog comes back empty, which is handled as a cancel: the dialog
    // was shown once and no entry was added.
    pantilo::addImageFiles(list, dialogs);
    QCOMPARE(list.entryCount(), 0);
    QCOMPARE(dialogs.shown.size(), 1);
}

void AddFilesTest::addImageFiles_tooManyFiles()
{
    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list(dialogs, pointer);
    QStringList chosen;
    // Two thousand long names make a selection that the code refuses as a whole, so no entry is
    // added at all.
    for (int i = 0; i < 2000; ++i)
        chosen << QString("/home/me/Pictures/holiday_%1.jpg").arg(i, 5, 10, QChar('0'));
    dialogs.fileAnswers.enqueue(chosen);
    pantilo::addImageFiles(list, dialogs);
    QCOMPARE(list.entryCount(), 0);
    // Two records: the file dialog first, then the message, so the message is the last one.
    QCOMPARE(dialogs.shown.size(), 2);
    const FakeDialogs::Shown message = dialogs.shown.last();
    QCOMPARE(message.text, QString("You've selected too many files to add.\r\r"
                                   "Please try adding via the \"Add All\" button."));
    QCOMPARE(message.title, QStringLiteral("Pantilo"));
    QCOMPARE(message.icon, MessageIcon::None);
}

void AddFilesTest::drop_addsFilesAndWalksFolders()
{
    SandBox box;
    // A file named with a leading "~" inside a walked folder is skipped (A/sub/~lock.jpg is
    // missing from the expected list), yet a folder named "~sub" is still entered. Non-image files
    // such as 2.txt are added too, so drops apply no type filter.
    box.fill({"A/1.jpg", "A/sub/2.txt", "A/sub/~lock.jpg", "A/~sub/3.png", "B/4.gif",
              "B/deeper/5.bmp", "note.txt"});
    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list(dialogs, pointer);
    int yields = 0;
    // Folders are walked recursively and their files added in path order, while a dropped file is
    // added as is. The callback counts yields, showing that the walk hands control back during the
    // work.
    addDroppedPaths(list, {box.path("A"), box.path("B"), box.path("note.txt")}, dialogs,
                    [&] { ++yields; });
    QCOMPARE(relativeEntries(list, box), QStringList({"A/1.jpg", "A/sub/2.txt", "A/~sub/3.png",
                                                      "B/4.gif", "B/deeper/5.bmp", "note.txt"}));
    QVERIFY(yields > 0);
    // A drop changes no pointer and shows no dialog.
    QVERIFY(pointer.history.isEmpty());
    QVERIFY(dialogs.shown.isEmpty());
}

void AddFilesTest::drop_hiddenFilesInFolders_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("added");
    QTest::newRow("hidden and archive (34) skipped") << false << false;
    QTest::newRow("hidden, archive, read-only (35) added") << true << true;
}

void AddFilesTest::drop_hiddenFilesInFolders()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, added);
    SandBox box;
    box.fill({"dir/.dotfile.jpg", "dir/seen.jpg"});
    // Giving the owner read permission only makes the dot-file read-only, and that decides whether
    // the folder walk keeps it.
    if (readOnly)
        QVERIFY(QFile::setPermissions(box.path("dir/.dotfile.jpg"), QFile::ReadOwner));
    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list(dialogs, pointer);
    // The dot-file is dropped twice, once inside dir and once on its own; an empty yield callback
    // is accepted.
    addDroppedPaths(list, {box.path("dir"), box.path("dir/.dotfile.jpg")}, dialogs, {});
    const QStringList expected =
        added ? QStringList{"dir/.dotfile.jpg", "dir/seen.jpg"} : QStringList{"dir/seen.jpg"};
    // A hidden file dropped by itself is added as given.
    QCOMPARE(relativeEntries(list, box), expected + QStringList{"dir/.dotfile.jpg"});
}

void AddFilesTest::drop_vanishedPathIsIgnored()
{
    SandBox box;
    box.fill({"kept.txt"});
    FakeDialogs dialogs;
    FakePointer pointer;
    FileListView list(dialogs, pointer);
    // Missing paths, with or without a trailing slash, are skipped silently, with no entry and no
    // message.
    addDroppedPaths(list, {box.path("gone"), box.path("gone/"), box.path("kept.txt")}, dialogs, {});
    QCOMPARE(relativeEntries(list, box), QStringList{"kept.txt"});
    QVERIFY(dialogs.shown.isEmpty());
}

void AddFilesTest::dragOver_acceptsOnlyFileLists_data()
{
    QTest::addColumn<bool>("fileList");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("file list") << true << true;
    QTest::newRow("plain text") << false << false;
}

void AddFilesTest::dragOver_acceptsOnlyFileLists()
{
    QFETCH(bool, fileList);
    QFETCH(bool, accepted);
    FakeDialogs dialogs;
    FakePointer pointer;
    DropTarget list(dialogs, pointer);
    QScopedPointer<QMimeData> data(fileList ? fileListData({"/tmp/a.jpg"}) : textData());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    // Starting from the opposite state proves that the handler itself set the acceptance.
    enter.setAccepted(!accepted);
    list.dragEnterEvent(&enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    // The same pre-set check for the move event, which must give the same answer as the enter
    // event.
    move.setAccepted(!accepted);
    list.dragMoveEvent(&move);
    QCOMPARE(move.isAccepted(), accepted);
}

void AddFilesTest::dropEvent_addsDroppedFiles()
{
    SandBox box;
    box.fill({"dir/x.jpg", "y.txt"});
    FakeDialogs dialogs;
    FakePointer pointer;
    DropTarget list(dialogs, pointer);
    // Installs an empty yield callback for the drop.
    list.setDropYield({});
    QScopedPointer<QMimeData> data(fileListData({box.path("dir"), box.path("y.txt")}));
    // A non-local URL appended to the list is ignored; only the local folder and file produce
    // entries.
    data->setUrls(data->urls() << QUrl("https://example.com/z.jpg"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    // Starts unaccepted so that the check shows dropEvent accepting a file-list drop.
    drop.setAccepted(false);
    list.dropEvent(&drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(relativeEntries(list, box), QStringList({"dir/x.jpg", "y.txt"}));
}

void AddFilesTest::dropEvent_plainTextAddsNothing()
{
    FakeDialogs dialogs;
    FakePointer pointer;
    DropTarget list(dialogs, pointer);
    QScopedPointer<QMimeData> data(textData());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    // Starts accepted so that the check shows dropEvent actively rejecting text-only data.
    drop.setAccepted(true);
    list.dropEvent(&drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(list.entryCount(), 0);
}

void AddFilesTest::droppedPaths_keepTheNamesBytes_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("path"); // its bytes
    // UTF-8 percent-escapes decode to the same bytes that are on disk.
    QTest::newRow("UTF-8 name") << QByteArray("file:///pics/caf%C3%A9 1.jpg")
                                << QByteArray("/pics/caf\xc3\xa9 1.jpg");
    // A lone escaped byte that is not valid UTF-8 must reach the path as that raw byte, not as a
    // replacement character.
    QTest::newRow("Latin-1 name") << QByteArray("file:///pics/caf%E9.jpg")
                                  << QByteArray("/pics/caf\xe9.jpg");
    // "%25" is an escaped percent sign, so "%2541" must become "%41" literally and must not be
    // decoded a second time.
    QTest::newRow("byte 0xff, a percent sign")
        << QByteArray("file:///pics/%FF%2541.jpg") << QByteArray("/pics/\xff%41.jpg");
}

// A file manager hands over a name that is not UTF-8 percent-encoded in its URL.
void AddFilesTest::droppedPaths_keepTheNamesBytes()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, path);
    QMimeData data;
    data.setUrls({QUrl::fromEncoded(url)});
    // The expected path goes through pathFromNative, so the test passes when droppedPaths yields
    // the native-bytes form of each URL.
    QCOMPARE(droppedPaths(&data), QStringList{pathFromNative(path)});
}

QTEST_MAIN(AddFilesTest)
#include "tst_addfiles.moc"
