/*
 * Checks folder walking and file listing against real files in a sandbox. expandSubfolders grows a
 * list of folders in place, breadth first. The tests cover unsafe names, unreadable folders, links
 * that loop back, yields, and a folder removed during the walk. Other tests check
 * matchingFilesOfFolders, listFolderFiles, isExistingFile, hasUnsafeNameChars, isWalkableFolder,
 * FileAttributes and browseForFolder. Helpers wrap the walk and shorten paths for readable
 * failures, and makeRawFolder uses POSIX calls so that folder names can be given as raw bytes.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/platform/fileattributes.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/nativepath.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/ordinaryuser.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pantilo;

namespace {

// Starts the list with start alone, and expandSubfolders appends the folders it finds after it.
// When seen is null, a local FakeDialogs takes any dialogs, so callers that do not inspect them
// need not pass one.
QStringList walk(const QString& start, bool recurse = true, FakeDialogs* seen = nullptr,
                 const Yield& yield = {})
{
    FakeDialogs dialogs;
    QStringList folders{start};
    expandSubfolders(folders, recurse, seen ? *seen : dialogs, yield);
    return folders;
}

// Paths relative to the sandbox, so that failures read well.
QStringList relative(const SandBox& box, const QStringList& paths)
{
    QStringList result;
    for (const QString& path : paths)
        result << path.mid(box.path().size());
    return result;
}

// A folder whose name is given as bytes, holding one file; removed again by the returned
// guard, since a name that is not UTF-8 defeats the sandbox's own clean-up.
auto makeRawFolder(const SandBox& box, const QByteArray& name)
{
    // The path stays in bytes so the name reaches the file system unconverted. The file inside is
    // created empty by opening and closing it.
    const QByteArray path = QFile::encodeName(box.path()) + '/' + name;
    const QByteArray inside = path + "/inside.jpg";
    ::mkdir(path.constData(), 0755);
    ::close(::open(inside.constData(), O_CREAT | O_WRONLY, 0644));
    // The guard deletes the file before the folder, because rmdir fails on a folder that is not
    // empty. The caller must bind the guard to a name, or the clean-up runs at once.
    return qScopeGuard([path, inside] {
        ::unlink(inside.constData());
        ::rmdir(path.constData());
    });
}

} // namespace

class FolderWalkTest : public QObject {
    Q_OBJECT
private slots:
    void walk_isBreadthFirstLevelByLevel();
    void walk_withoutRecursionTakesOneLevel();
    void walk_leavesOutUnsafeFolderNames();
    void walk_dropsUnreadableFoldersSilently();
    void walk_linkBackUpIsNotFollowed();
    void walk_takesEachRealFolderOnce_data();
    void walk_takesEachRealFolderOnce();
    void matchingFiles_findsNamesThatAreNotUtf8();
    void walk_yieldsWhileWalking();
    void walk_reportsAFolderVanishedMidWalk();
    void walkableFolder_data();
    void walkableFolder();
    void listFolderFiles_data();
    void listFolderFiles();
    void listFolderFiles_returnsAll250Names();
    void isExistingFile_data();
    void isExistingFile();
    void unsafeNameChars_data();
    void unsafeNameChars();
    void fileAttributes_data();
    void fileAttributes();
    void fileAttributes_missingPathRaises53();
    void browseForFolder_dropsTrailingSeparator_data();
    void browseForFolder_dropsTrailingSeparator();
};

void FolderWalkTest::walk_isBreadthFirstLevelByLevel()
{
    SandBox box;
    box.fill({"b/b1/", "a/a2/x.jpg", "a/a1/deep/", "A0/", ".hidden/", "~tilde/"});
    // The root comes first, then each level in turn. Within a level, names sort regardless of
    // case, with "." before letters and "~" after. So deep, three levels down, comes last, and
    // every folder ends with a separator.
    const QStringList expected{"/",        "/.hidden/", "/a/",    "/A0/",   "/b/",
                               "/~tilde/", "/a/a1/",    "/a/a2/", "/b/b1/", "/a/a1/deep/"};
    QCOMPARE(relative(box, walk(box.path() + "/")), expected);
}

void FolderWalkTest::walk_withoutRecursionTakesOneLevel()
{
    SandBox box;
    box.fill({"a/a1/", "b/"});
    // Without recursion only the start's own subfolders are added, so a1 is missing.
    QCOMPARE(relative(box, walk(box.path() + "/", false)), QStringList({"/", "/a/", "/b/"}));
}

void FolderWalkTest::walk_leavesOutUnsafeFolderNames()
{
    SandBox box;
    // Tab, DEL and U+0085 make a name unsafe, so those folders are left out even though they hold
    // a file, while café is kept.
    box.fill({"ok/inside.jpg", QString("tab\there/inside.jpg"), QString("del\x7f/inside.jpg"),
              QString::fromUtf8("c1\u0085/inside.jpg"), QString::fromUtf8("caf\u00e9/")});
    const QByteArray latin1Name = "latin1 \xe9t\xe9";
    const auto removeRawFolder = makeRawFolder(box, latin1Name);
    const QByteArray rawFile = QFile::encodeName(box.path()) + '/' + latin1Name + "/inside.jpg";
    // Proves the byte-named folder and its file exist, so its absence below is the walk's doing.
    QVERIFY(::access(rawFile.constData(), F_OK) == 0);

    const QStringList folders = relative(box, walk(box.path() + "/"));
    QCOMPARE(folders, QStringList({"/", QString::fromUtf8("/caf\u00e9/"), "/ok/"}));
}

void FolderWalkTest::walk_dropsUnreadableFoldersSilently()
{
    SandBox box;
    box.fill({"closed/secret/", "open/sub/"});
    QVERIFY(::chmod(QFile::encodeName(box.path()).constData(), 0755) == 0);
    // Mode 0 on closed makes its listing fail, while the sandbox itself stays readable.
    QVERIFY(::chmod(QFile::encodeName(box.path("closed")).constData(), 0) == 0);
    FakeDialogs dialogs;
    QStringList folders;
    {
        OrdinaryUser user;
        // Where the OrdinaryUser scope reports that permissions are not enforced, closed would be
        // readable and the expectation could not hold.
        if (!user.permissionsEnforced())
            QSKIP("folder permissions are not enforced for this user");
        folders = walk(box.path() + "/", true, &dialogs);
    }
    ::chmod(QFile::encodeName(box.path("closed")).constData(), 0755);
    QCOMPARE(relative(box, folders), QStringList({"/", "/open/", "/open/sub/"}));
    // Silently means no dialog was shown for the unreadable folder.
    QVERIFY(dialogs.shown.isEmpty());
}

void FolderWalkTest::walk_linkBackUpIsNotFollowed()
{
    // Two links back up would list tree's files once per turn, doubling at each level;
    // a link to a folder elsewhere is still walked.
    SandBox box;
    box.fill({"tree/a.jpg", "tree/sub/b.jpg", "other/c.jpg"});
    QVERIFY(QFile::link(box.path("tree"), box.path("tree/loop")));
    QVERIFY(QFile::link(box.path("tree"), box.path("tree/sub/back")));
    QVERIFY(QFile::link(box.path("other"), box.path("tree/elsewhere")));
    const QStringList folders = walk(box.path("tree") + "/");
    // Both links back to tree are left out, while elsewhere is walked and sorts before sub.
    QCOMPARE(relative(box, folders), QStringList({"/tree/", "/tree/elsewhere/", "/tree/sub/"}));
}

void FolderWalkTest::walk_takesEachRealFolderOnce_data()
{
    // Each link's target is written exactly as given, so it resolves relative to the folder
    // holding the link.
    QTest::addColumn<QStringList>("links"); // "where=target" pairs, the target relative
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    const QStringList everyFolder{"/", "/a/", "/b/", "/c/", "/c/d/"};
    const QStringList everyFile{"/a/x.jpg", "/b/y.jpg", "/c/d/z.jpg"};
    QTest::newRow("one link each way")
        << QStringList{"a/l1=../b", "b/m1=../a"} << everyFolder << everyFile;
    QTest::newRow("two links each way")
        << QStringList{"a/l1=../b", "a/l2=../b", "b/m1=../a", "b/m2=../a"} << everyFolder
        << everyFile;
    // a/l is reached before c/d, so the real folder is listed under the link. c/d does not appear
    // again, and z.jpg is reported as /a/l/z.jpg.
    QTest::newRow("a link met before the folder it leads to")
        << QStringList{"a/l=../c/d"} << QStringList{"/", "/a/", "/b/", "/c/", "/a/l/"}
        << QStringList{"/a/x.jpg", "/b/y.jpg", "/a/l/z.jpg"};
    // c/d lies outside the start folders and is reached through both links, but only the first
    // link found, a/l, is kept.
    QTest::newRow("two links to one folder outside")
        << QStringList{"a/l=../c/d", "b/m=../c/d"} << QStringList{"/a/", "/b/", "/a/l/"}
        << QStringList{"/a/x.jpg", "/b/y.jpg", "/a/l/z.jpg"};
}

void FolderWalkTest::walk_takesEachRealFolderOnce()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    SandBox box;
    box.fill({"a/x.jpg", "b/y.jpg", "c/d/z.jpg"});
    for (const QString& link : std::as_const(links)) {
        // The part before "=" is where the link goes, under the sandbox; the part after is the
        // target.
        const QByteArray where = QFile::encodeName(box.path(link.section(u'=', 0, 0)));
        QVERIFY(::symlink(link.section(u'=', 1).toUtf8().constData(), where.constData()) == 0);
    }
    // The walk starts at the sandbox, or at a and b when c is outside it.
    QStringList start{box.path() + "/"};
    // A row without "/" in its folders starts from a and b, which keeps c outside the walk.
    if (!folders.contains("/"))
        start = QStringList{box.path("a/"), box.path("b/")};
    FakeDialogs dialogs;
    expandSubfolders(start, true, dialogs, {});

    QCOMPARE(relative(box, start), folders);
    // Files come out grouped in the order of the walked folders.
    QCOMPARE(relative(box, matchingFilesOfFolders(start, {"*.jpg"}, nullptr)), files);
}

void FolderWalkTest::matchingFiles_findsNamesThatAreNotUtf8()
{
    SandBox box;
    // The name is raw bytes that are not UTF-8. nativePath must turn the found QString back into
    // exactly these bytes, and isExistingFile must accept it.
    const QByteArray path = QFile::encodeName(box.path()) + "/\xff\xfe.jpg";
    ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
    const auto removeRawFile = qScopeGuard([path] { ::unlink(path.constData()); });

    const QStringList found = matchingFilesOfFolders({box.path() + "/"}, {"*.jpg"}, nullptr);

    QCOMPARE(found.size(), 1);
    QCOMPARE(nativePath(found.first()), path);
    QVERIFY(pantilo::isExistingFile(found.first()));
}

void FolderWalkTest::walk_yieldsWhileWalking()
{
    SandBox box;
    box.fill({"a/a1/", "a/a2/", "b/", "c/c1/c2/"});
    int yields = 0;
    const QStringList folders = walk(box.path() + "/", true, nullptr, [&] { ++yields; });
    // Root, a, a1, a2, b, c, c1 and c2 make 8.
    QCOMPARE(folders.size(), 8);
    // Once as each folder is walked and once as it is found, at the least.
    QVERIFY2(yields >= 2 * (folders.size() - 1), qPrintable(QString::number(yields)));
}

void FolderWalkTest::walk_reportsAFolderVanishedMidWalk()
{
    SandBox box;
    box.fill({"gone/x.jpg", "kept/"});
    FakeDialogs dialogs;
    int yields = 0;
    // The second yield comes as the first subfolder is found.
    const QStringList folders = walk(box.path() + "/", true, &dialogs, [&] {
        // Deleting gone during the walk makes reading it fail. The walk still finishes, lists kept
        // and reports exactly one error.
        if (++yields == 2)
            QDir(box.path("gone")).removeRecursively();
    });
    QVERIFY(folders.contains(box.path("kept/")));
    QCOMPARE(dialogs.errorReports().size(), 1);
    // Only the fixed opening of the report is compared, up to "at line", which is followed by a
    // number.
    QVERIFY2(dialogs.errorReports().first().startsWith(
                 "File not found\r\nin OstrelTitle2021/08/31.AddFolder.GetSubDirectories2016 "
                 "at line "),
             qPrintable(dialogs.errorReports().first()));
}

void FolderWalkTest::walkableFolder_data()
{
    QTest::addColumn<bool>("isRoot");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<bool>("walkable");
    // The row names give each value's meaning. Away from the root, only the rows with 22 and 1046
    // are refused, and at the root both are accepted.
    QTest::newRow("plain folder") << false << 16 << true;
    QTest::newRow("hidden folder") << false << 18 << true;
    QTest::newRow("folder, hidden, system") << false << 22 << false;
    QTest::newRow("folder, hidden, system, reparse point") << false << 1046 << false;
    QTest::newRow("hidden system folder with archive bit") << false << 54 << true;
    QTest::newRow("hidden system folder, read-only too") << false << 23 << true;
    QTest::newRow("folder link") << false << 1040 << true;
    QTest::newRow("root reporting hidden and system") << true << 22 << true;
    QTest::newRow("root reporting 1046") << true << 1046 << true;
}

void FolderWalkTest::walkableFolder()
{
    QFETCH(bool, isRoot);
    QFETCH(int, attributes);
    QFETCH(bool, walkable);
    QCOMPARE(isWalkableFolder(isRoot, attributes), walkable);
}

void FolderWalkTest::listFolderFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // Extensions match regardless of case. Hidden names, "~" names and a link to a file are found,
    // while the folder folder.jpg and the dangling link are not.
    const QStringList jpgs{".hidden.jpg", "b.jpg", "IMG_0001.JPG", "link.jpg", "~temp.jpg"};
    QTest::newRow("extension in lower case finds upper case") << "*.jpg" << jpgs;
    QTest::newRow("extension in upper case") << "*.JPG" << jpgs;
    // "*.*" also matches noext, which has no dot.
    QTest::newRow("star dot star is every file")
        << "*.*" << QStringList{".hidden.jpg",  "b.jpg",    "c.jpeg", "d.png",
                                "IMG_0001.JPG", "link.jpg", "noext",  "~temp.jpg"};
    QTest::newRow("question mark is one letter") << "?.png" << QStringList{"d.png"};
    // Brackets are taken as literal characters, not a set, so nothing matches.
    QTest::newRow("bracket is a letter") << "*.[jp]*" << QStringList{};
    QTest::newRow("nothing matches") << "*.zip" << QStringList{};
}

void FolderWalkTest::listFolderFiles()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    SandBox box;
    box.fill({"f/IMG_0001.JPG", "f/b.jpg", "f/c.jpeg", "f/d.png", "f/.hidden.jpg", "f/noext",
              "f/~temp.jpg", "f/folder.jpg/"});
    QVERIFY(QFile::link(box.path("f/b.jpg"), box.path("f/link.jpg")));
    QVERIFY(QFile::link(box.path("f/missing"), box.path("f/dangling.jpg")));
    QCOMPARE(pantilo::listFolderFiles(box.path("f"), pattern), expected);
    // A trailing separator on the folder gives the same result.
    QCOMPARE(pantilo::listFolderFiles(box.path("f") + "/", pattern), expected);
}

void FolderWalkTest::listFolderFiles_returnsAll250Names()
{
    SandBox box;
    QStringList expected;
    // Zero padding makes p001 to p250, so the names sort in number order; all 250 must come back
    // and other.txt must not.
    for (int i = 1; i <= 250; ++i)
        expected << QString("p%1.jpg").arg(i, 3, 10, QChar('0'));
    QStringList files;
    for (const QString& name : expected)
        files << "many/" + name;
    box.fill(files + QStringList{"many/other.txt"});
    QCOMPARE(pantilo::listFolderFiles(box.path("many"), "*.jpg"), expected);
    // A folder that does not exist gives an empty list rather than an error.
    QCOMPARE(pantilo::listFolderFiles(box.path("absent"), "*.*"), QStringList());
}

void FolderWalkTest::isExistingFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file") << "a.jpg" << true;
    QTest::newRow("read-only file") << "ro.jpg" << true;
    QTest::newRow("link to a file") << "link.jpg" << true;
    QTest::newRow("dangling link") << "dangling.jpg" << false;
    QTest::newRow("folder") << "dir" << false;
    QTest::newRow("missing") << "none.jpg" << false;
    // A separator after a file's name makes it not count as an existing file.
    QTest::newRow("file with trailing separator") << "a.jpg/" << false;
}

void FolderWalkTest::isExistingFile()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, exists);
    SandBox box;
    box.fill({"a.jpg", "ro.jpg", "dir/"});
    // Owner-only read permission still counts as an existing file.
    QFile::setPermissions(box.path("ro.jpg"), QFile::ReadOwner);
    QFile::link(box.path("a.jpg"), box.path("link.jpg"));
    QFile::link(box.path("none"), box.path("dangling.jpg"));
    QCOMPARE(pantilo::isExistingFile(box.path() + "/" + relativePath), exists);
    // An empty path is never an existing file.
    QVERIFY(!pantilo::isExistingFile(QString()));
}

void FolderWalkTest::unsafeNameChars_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unsafe");
    // The rows show that "?", tab, codes 31, 127 and 159, and a lone surrogate make a name unsafe.
    // Code 160, letters outside ASCII, a character outside the basic plane and the empty name do
    // not.
    QTest::newRow("plain") << "Holiday 2021" << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("question mark") << "what?" << true;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("code 31") << QString("a") + QChar(31) << true;
    QTest::newRow("code 127") << QString("a") + QChar(127) << true;
    QTest::newRow("code 159") << QString(QChar(159)) << true;
    QTest::newRow("code 160") << QString(QChar(160)) << false;
    QTest::newRow("accented letter") << QString::fromUtf8("caf\u00e9") << false;
    QTest::newRow("letters beyond a code page") << QString::fromUtf8("\u65e5\u672c") << false;
    QTest::newRow("letter outside the basic plane") << QString::fromUtf8("\U0001F600") << false;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << true;
}

void FolderWalkTest::unsafeNameChars()
{
    QFETCH(QString, name);
    QFETCH(bool, unsafe);
    QCOMPARE(hasUnsafeNameChars(name), unsafe);
}

void FolderWalkTest::fileAttributes_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("attributes");
    // Hidden comes from a leading dot. The link rows are the file and folder values plus 1024, and
    // a trailing separator on a folder changes nothing.
    QTest::newRow("file") << "a.jpg" << 32;
    QTest::newRow("read-only file") << "ro.jpg" << 33;
    QTest::newRow("hidden file") << ".h.jpg" << 34;
    QTest::newRow("hidden read-only file") << ".hro.jpg" << 35;
    QTest::newRow("folder") << "dir" << 16;
    QTest::newRow("folder with trailing separator") << "dir/" << 16;
    QTest::newRow("hidden folder") << ".dir" << 18;
    QTest::newRow("link to a file") << "link.jpg" << 1056;
    QTest::newRow("link to a folder") << "dirlink" << 1040;
}

void FolderWalkTest::fileAttributes()
{
    QFETCH(QString, relativePath);
    QFETCH(int, attributes);
    SandBox box;
    box.fill({"a.jpg", "ro.jpg", ".h.jpg", ".hro.jpg", "dir/", ".dir/"});
    // Write permission is removed for everyone, which makes both files read-only.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(box.path("ro.jpg"), readOnly);
    QFile::setPermissions(box.path(".hro.jpg"), readOnly);
    QFile::link(box.path("a.jpg"), box.path("link.jpg"));
    QFile::link(box.path("dir"), box.path("dirlink"));
    QCOMPARE(FileAttributes(box.path() + "/" + relativePath), attributes);
}

void FolderWalkTest::fileAttributes_missingPathRaises53()
{
    SandBox box;
    try {
        // A missing path must throw RuntimeError with number FileNotFound; QFAIL runs only if the
        // call returns.
        FileAttributes(box.path("none.jpg"));
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(FileNotFound));
    }
}

void FolderWalkTest::browseForFolder_dropsTrailingSeparator_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    // One trailing separator is dropped, but the root keeps its own, and a cancel returns an empty
    // string.
    QTest::newRow("folder") << "/home/me/Pictures"
                            << "/home/me/Pictures";
    QTest::newRow("trailing separator") << "/home/me/Pictures/"
                                        << "/home/me/Pictures";
    QTest::newRow("root keeps its separator") << "/"
                                              << "/";
    QTest::newRow("cancel") << QString() << QString();
}

void FolderWalkTest::browseForFolder_dropsTrailingSeparator()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    FakeDialogs dialogs;
    // FakeDialogs hands out the queued answer as the folder chosen in the dialog.
    dialogs.folderAnswers.enqueue(answer);
    QCOMPARE(browseForFolder(dialogs, "Please select folder:", "/start"), expected);
    // The start folder must reach the dialog as its extra value.
    QCOMPARE(dialogs.shown.first().extra, QString("/start"));
}

QTEST_GUILESS_MAIN(FolderWalkTest)
#include "tst_folderwalk.moc"
