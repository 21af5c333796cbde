/*
 * Tests the folder import against real files in a sandbox folder, with fake dialogs, in-memory
 * settings and a fake mouse pointer standing in for the user and the screen. Each test queues its
 * answers for the extension prompt and then the folder browser before calling runFolderImport; a
 * prompt with no queued answer behaves as cancelled. The checks cover which files become list
 * entries and in what order, what each dialog showed, what was written to the settings, and how
 * the pointer changed. The optional yield callback runs while folders are walked, so tests can
 * watch the pointer or try to change the list in the middle of an import.
 */
#include "filelist/filelistview.h"
#include "filelist/folderimport.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakepointer.h"
#include "tests/support/memorysettings.h"
#include "tests/support/ordinaryuser.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace pantilo;

namespace {

// One import with its collaborators.
struct Import {
    FakeDialogs dialogs;
    MemorySettings settings;
    FakePointer pointer;
    // Members are built in declaration order, so dialogs and pointer must stay above list, which
    // is constructed from them.
    FileListView list{dialogs, pointer};
    // The import writes the chosen folder back into this string; the tests compare it after a run.
    QString lastFolder;

    void run(const Yield& yield = {})
    {
        runFolderImport(list, dialogs, settings, pointer, lastFolder, yield);
    }
    // The extension goes first because the extension prompt comes before the folder browser.
    void answer(const QString& extension, const QString& folder)
    {
        dialogs.inputAnswers.enqueue(extension);
        dialogs.folderAnswers.enqueue(folder);
    }
    // List rows are numbered from 1, and each entry loses the sandbox path and its separator: with
    // box "/tmp/x", "/tmp/x/a/one.JPG" gives "a/one.JPG".
    QStringList entries(const SandBox& box) const
    {
        QStringList texts;
        for (int n = 1; n <= list.entryCount(); ++n)
            texts << list.entryText(n).mid(box.path().size() + 1);
        return texts;
    }
};

} // namespace

class FolderImportTest : public QObject {
    Q_OBJECT
private slots:
    void import_addsMatchingFilesFolderByFolder_data();
    void import_addsMatchingFilesFolderByFolder();
    void importPatterns_coverEveryExtensionOfAFormat_data();
    void importPatterns_coverEveryExtensionOfAFormat();
    void import_jpgFindsEveryJpegExtension();
    void import_skipsTildeAndHiddenArchiveFiles();
    void import_asksWithTheExactTexts();
    void import_stopsWhenNoExtensionIsGiven_data();
    void import_stopsWhenNoExtensionIsGiven();
    void import_cancelledBrowserKeepsTheExtension();
    void import_isBusyFromFolderChoiceToEnd();
    void import_staysResponsiveAndRefusesClearing();
    void import_skipsUnreadableSubfolderAndGoesOn();
};

void FolderImportTest::import_addsMatchingFilesFolderByFolder_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("expected");
    // The expected order shows a level-by-level walk: the root's files, then those of a and z,
    // then a/b, then a/b/c. Names are sorted within a folder, and "one.JPG" shows that the match
    // ignores case.
    QTest::newRow("jpg, any depth, either case")
        << "jpg"
        << QStringList{"top.jpg", "a/one.JPG", "z/four.jpg", "a/b/two.jpg", "a/b/c/three.jpg"};
    QTest::newRow("star adds every file")
        << "*" << QStringList{"notes.txt",  "top.jpg",     "a/one.JPG",      "a/skip.png",
                              "z/four.jpg", "a/b/two.jpg", "a/b/c/three.jpg"};
    QTest::newRow("png") << "png" << QStringList{"a/skip.png"};
    QTest::newRow("no match adds nothing") << "tif" << QStringList{};
    const QStringList jpgAndPng{"top.jpg",    "a/one.JPG",   "a/skip.png",
                                "z/four.jpg", "a/b/two.jpg", "a/b/c/three.jpg"};
    // A list may be separated by commas, blanks or semicolons, and its items may be bare, dotted
    // or "*."-prefixed. Listing png before jpg does not change the result, because files come in
    // walk order, not pattern order.
    QTest::newRow("list with a comma") << "jpg,png" << jpgAndPng;
    QTest::newRow("list with blanks, another order") << "png  jpg" << jpgAndPng;
    QTest::newRow("list of wildcards with semicolons") << "*.jpg; *.png" << jpgAndPng;
    QTest::newRow("list with a dot and one without files")
        << ".png, tif" << QStringList{"a/skip.png"};
    // A single item holding a slash makes the whole import add nothing, even though jpg alone
    // would match.
    QTest::newRow("path in a list adds nothing") << "jpg, a/b" << QStringList{};
}

void FolderImportTest::import_addsMatchingFilesFolderByFolder()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, expected);
    SandBox box;
    // The folder name holding a control character never appears in any expected list, so its file
    // is never imported.
    box.fill({"top.jpg", "notes.txt", "a/one.JPG", "a/skip.png", "a/b/two.jpg", "a/b/c/three.jpg",
              "z/four.jpg", QString("ctl\x01/hidden.jpg")});
    Import import;
    import.answer(extension, box.path());
    import.run();
    QCOMPARE(import.entries(box), expected);
    QVERIFY(import.dialogs.messages().isEmpty());
    // The stored text is the answer as typed, e.g. "png  jpg" with both blanks, not the patterns
    // derived from it.
    QCOMPARE(import.settings.values.value("Extension"), extension); // as typed
    QCOMPARE(import.lastFolder, box.path());
    // The chosen folder is kept in two places: the caller's string and the LastFolder setting.
    QCOMPARE(import.settings.values.value("LastFolder"), box.path());
}

void FolderImportTest::importPatterns_coverEveryExtensionOfAFormat_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("patterns");
    // The typed form comes first, then the other forms of the same format. "JPEG" keeps its
    // capitals, while the added forms are lowercase.
    QTest::newRow("jpg") << "jpg" << QStringList{"*.jpg", "*.jpeg", "*.jpe"};
    QTest::newRow("JPEG in capitals") << "JPEG" << QStringList{"*.JPEG", "*.jpg", "*.jpe"};
    QTest::newRow("jpe") << "jpe" << QStringList{"*.jpe", "*.jpg", "*.jpeg"};
    QTest::newRow("tif") << "tif" << QStringList{"*.tif", "*.tiff"};
    QTest::newRow("tiff") << "tiff" << QStringList{"*.tiff", "*.tif"};
    QTest::newRow("webp alone") << "webp" << QStringList{"*.webp"};
    QTest::newRow("other extensions as typed") << "png" << QStringList{"*.png"};
    QTest::newRow("star") << "*" << QStringList{"*.*"};
    // A token that already holds a wildcard is only prefixed, so "jp*" does not pick up the JPEG
    // family.
    QTest::newRow("wildcard not widened") << "jp*" << QStringList{"*.jp*"};
    // "TIFF" adds nothing because its family was already widened by "tif", so each format appears
    // once.
    QTest::newRow("list, each widened once")
        << "tif, jpeg TIFF" << QStringList{"*.tif", "*.tiff", "*.jpeg", "*.jpg", "*.jpe"};
    QTest::newRow("star in a list") << "png *" << QStringList{"*.png", "*.*"};
    // Blanks and separators alone give no patterns at all.
    QTest::newRow("nothing named") << " , ; " << QStringList{};
}

void FolderImportTest::importPatterns_coverEveryExtensionOfAFormat()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, patterns);
    QCOMPARE(pantilo::importPatterns(extension), patterns);
}

void FolderImportTest::import_jpgFindsEveryJpegExtension()
{
    SandBox box;
    box.fill({"a.jpg", "b.JPEG", "c.jpe", "d.jfif", "e.png", "sub/f.jpeg", "sub/g.tif"});
    Import import;
    import.answer("jpg", box.path());
    import.run();
    // "d.jfif" is left out, so the JPEG family is exactly jpg, jpeg and jpe, matched in any case
    // and in subfolders.
    QCOMPARE(import.entries(box), QStringList({"a.jpg", "b.JPEG", "c.jpe", "sub/f.jpeg"}));
    QCOMPARE(import.settings.values.value("Extension"), QStringLiteral("jpg"));
}

void FolderImportTest::import_skipsTildeAndHiddenArchiveFiles()
{
    SandBox box;
    // "~dir" shows that the tilde rule applies to files only: the folder is still entered. Both
    // dot files begin with a dot, but only the owner-read-only one is expected, so the leading dot
    // alone does not decide the skip.
    box.fill({"~notes.jpg", "~dir/in.jpg", ".hidden.jpg", ".readonly.jpg", "plain.jpg"});
    QVERIFY(QFile::setPermissions(box.path(".readonly.jpg"), QFile::ReadOwner));
    Import import;
    import.answer("jpg", box.path());
    import.run();
    // Files of the root come before the subfolder's file.
    QCOMPARE(import.entries(box), QStringList({".readonly.jpg", "plain.jpg", "~dir/in.jpg"}));
}

// No folder answer is queued, so the browser is cancelled after showing its starting folder.
void FolderImportTest::import_asksWithTheExactTexts()
{
    Import import;
    import.settings.values["LastFolder"] = "/last/folder";
    import.dialogs.inputAnswers.enqueue("jpg");
    import.run();
    QCOMPARE(import.dialogs.shown.size(), 2);
    const FakeDialogs::Shown input = import.dialogs.shown.at(0);
    QCOMPARE(input.kind, QString("input"));
    QCOMPARE(input.text, QString("Enter file extension to load:\r\r(* for all files, txt for all "
                                 "txt files, doc for all doc files, etc.)"));
    QCOMPARE(input.title, QStringLiteral("Pantilo"));
    // With no stored Extension the prompt is prefilled with "jpg".
    QCOMPARE(input.extra, QString("jpg"));
    const FakeDialogs::Shown browser = import.dialogs.shown.at(1);
    QCOMPARE(browser.kind, QString("folder"));
    QCOMPARE(browser.text, QString("Please select folder:"));
    QCOMPARE(browser.extra, QString("/last/folder"));
    // The stored LastFolder reaches the caller's string even though the browser was cancelled.
    QCOMPARE(import.lastFolder, QString("/last/folder"));
}

void FolderImportTest::import_stopsWhenNoExtensionIsGiven_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("box cancelled") << true;
    QTest::newRow("empty answer") << false;
}

// A cancelled prompt and an empty answer end the import in the same way: one dialog, no settings
// written, and the pointer never touched.
void FolderImportTest::import_stopsWhenNoExtensionIsGiven()
{
    QFETCH(bool, cancel);
    Import import;
    if (!cancel)
        import.dialogs.inputAnswers.enqueue(QString(""));
    import.run();
    QCOMPARE(import.dialogs.shown.size(), 1);
    QVERIFY(import.settings.writes.isEmpty());
    QVERIFY(import.pointer.history.isEmpty());
}

void FolderImportTest::import_cancelledBrowserKeepsTheExtension()
{
    Import import;
    import.dialogs.inputAnswers.enqueue("png");
    import.run();
    // Only the extension is written when the browser is cancelled, and no hourglass is shown
    // because no folder was chosen.
    QCOMPARE(import.settings.writes.size(), 1);
    QCOMPARE(import.settings.values.value("Extension"), QString("png"));
    QVERIFY(import.pointer.history.isEmpty());

    import.run();
    // Dialog 2 is the second run's extension prompt, now prefilled with the extension saved by the
    // first run.
    QCOMPARE(import.dialogs.shown.at(2).extra, QString("png"));
}

void FolderImportTest::import_isBusyFromFolderChoiceToEnd()
{
    SandBox box;
    box.fill({"a/x.jpg"});
    Import import;
    import.answer("jpg", box.path());
    QList<MousePointer> pointerWhileWalking;
    import.run([&] { pointerWhileWalking << import.pointer.pointer;
});
// The pointer changes exactly twice, to the hourglass once and back to default once, and every
// yield during the walk sees the hourglass.
QCOMPARE(import.pointer.history,
         QList<MousePointer>({MousePointer::Hourglass, MousePointer::Default}));
QVERIFY(!pointerWhileWalking.isEmpty());
QVERIFY(std::all_of(pointerWhileWalking.begin(), pointerWhileWalking.end(),
                    [](MousePointer pointer) { return pointer == MousePointer::Hourglass; }));
}

void FolderImportTest::import_staysResponsiveAndRefusesClearing()
{
    SandBox box;
    QStringList tree;
    // Names run f00 to f19, each holding a subfolder g with one picture.
    for (int i = 0; i < 20; ++i)
        tree << QString("f%1/g/x.jpg").arg(i, 2, 10, QChar('0'));
    box.fill(tree);
    Import import;
    import.list.addListEntry("listed before");
    import.answer("jpg", box.path());
    int yields = 0;
    import.run([&] {
        ++yields;
    import.list.clearEntries();
    import.list.setCurrentItem(import.list.topLevelItem(0));
    import.list.removeSelectedEntry();
});
// The bound is the 40 folders below the root (20 fNN plus 20 g), so at least one yield is expected
// per folder walked.
QVERIFY2(yields >= 40, qPrintable(QString::number(yields)));
// 21 entries are the one listed before plus the 20 imported, and the earlier entry stays first.
// Clearing works again once the import has ended.
QCOMPARE(import.list.entryCount(), 21);
QCOMPARE(import.list.entryText(1), QString("listed before"));
import.list.clearEntries();
QCOMPARE(import.list.entryCount(), 0);
}

void FolderImportTest::import_skipsUnreadableSubfolderAndGoesOn()
{
    SandBox box;
    box.fill({"a.jpg", "closed/b.jpg", "open/c.jpg", "zz/d.jpg"});
    // Root is made readable and "closed" is made unreadable, so only that subfolder fails to list.
    QVERIFY(::chmod(QFile::encodeName(box.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(box.path("closed")).constData(), 0) == 0);
    Import import;
    import.answer("jpg", box.path());
    {
        // The run happens under an ordinary user, since permissions may not bind the current one.
        // If they do not bind, the test is skipped.
        OrdinaryUser user;
        if (!user.permissionsEnforced())
            QSKIP("folder permissions are not enforced for this user");
        import.run();
    }
    ::chmod(QFile::encodeName(box.path("closed")).constData(), 0755);
    // zz is walked after the failing folder and no message is shown, so an unreadable folder is
    // passed over silently.
    QCOMPARE(import.entries(box), QStringList({"a.jpg", "open/c.jpg", "zz/d.jpg"}));
    QVERIFY(import.dialogs.messages().isEmpty());
}

QTEST_MAIN(FolderImportTest)
#include "tst_folderimport.moc"
