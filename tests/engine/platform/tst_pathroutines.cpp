/*
 * Tests the path helpers: existence and folder checks, taking the name from a path, writing only
 * new files, quiet and forced deletion, turning native byte paths into QString and back, and
 * cleaning a path into an absolute one. A native name that is not UTF-8 is expected as a QString
 * in which each byte that does not decode becomes the code unit 0xDC00 plus that byte, built by
 * escapes. The tests check that this conversion gives back every byte, and that such names still
 * work with the file routines.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace pantilo;

class PathRoutinesTest : public QObject {
    Q_OBJECT
private slots:
    void existenceAndFolders_data();
    void existenceAndFolders();
    void fileNameOfPath_data();
    void fileNameOfPath();
    void writeBytesToNewFile_neverReplacesAndYieldsOnce();
    void deleteFileQuiet_removesReadOnlyAndSwallowsErrors();
    void deleteFileForced_reportsAMissingFile();
    void nativePath_keepsEveryByte_data();
    void nativePath_keepsEveryByte();
    void namesThatAreNotUtf8_areFoundWrittenAndDeleted();
    void absoluteCleanPath_data();
    void absoluteCleanPath();
};

namespace {

// Builds the expected QString for bytes that do not decode: each byte b becomes the lone code unit
// 0xDC00 + b, so escapes({0xff, 0xfe}) gives U+DCFF followed by U+DCFE.
QString escapes(std::initializer_list<int> bytes)
{
    QString text;
    for (const int byte : bytes)
        text += QChar(char16_t(0xDC00 + byte));
    return text;
}

} // namespace

void PathRoutinesTest::existenceAndFolders_data()
{
    QTest::addColumn<QString>("relative"); // "" is the empty path
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("folder"); // 1 true, 0 false, -1 no value
    QTest::newRow("file") << "f.txt" << true << 0;
    QTest::newRow("folder") << "d" << true << 1;
    QTest::newRow("missing") << "nothing" << false << -1;
    QTest::newRow("empty path") << "" << false << -1;
    QTest::newRow("name with quote and accent") << "é \"q\".txt" << true << 0;
}

void PathRoutinesTest::existenceAndFolders()
{
    QFETCH(QString, relative);
    QFETCH(bool, exists);
    QFETCH(int, folder);
    SandBox box;
    box.fill({"f.txt", "d/", "é \"q\".txt"});
    // The empty row passes a null QString, not the sandbox folder, which would exist.
    const QString path = relative.isEmpty() ? QString() : box.path(relative);
    QCOMPARE(pathExists(path), exists);
    const std::optional<bool> isFolder = isFolderPath(path);
    // The optional is turned into 1, 0 or -1 so that one int column covers true, false and no
    // value; missing and empty paths must give no value at all, not false.
    QCOMPARE(isFolder.has_value() ? int(*isFolder) : -1, folder);
}

void PathRoutinesTest::fileNameOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << "/home/a/Holiday.JPG"
                               << "Holiday.JPG";
    QTest::newRow("no separator") << "page"
                                  << "page";
    // A trailing separator gives an empty name, not the last folder's name.
    QTest::newRow("trailing separator") << "/home/a/"
                                        << "";
}

void PathRoutinesTest::fileNameOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(pantilo::fileNameOfPath(path), name);
}

void PathRoutinesTest::writeBytesToNewFile_neverReplacesAndYieldsOnce()
{
    SandBox box;
    int yields = 0;
    const auto yield = [&] { ++yields; };
    writeBytesToNewFile("first", box.path("t"), yield);
    // The second write to the same path must leave "first" in place, yet it still calls yield, so
    // the count below is 2.
    writeBytesToNewFile("second", box.path("t"), yield);
    QFile file(box.path("t"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first"));
    QCOMPARE(yields, 2);
    // A write whose parent folder is missing must raise a RuntimeError numbered FileNotFound;
    // reaching QFAIL means nothing was raised.
    try {
        writeBytesToNewFile("x", box.path("no/such/folder/t"), yield);
        QFAIL("a missing folder must raise");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(FileNotFound));
    }
}

void PathRoutinesTest::deleteFileQuiet_removesReadOnlyAndSwallowsErrors()
{
    SandBox box;
    box.fill({"ro.txt"});
    // The owner keeps only read permission, and the quiet delete must still remove the file.
    QFile::setPermissions(box.path("ro.txt"), QFile::ReadOwner);
    int yields = 0;
    deleteFileQuiet(box.path("ro.txt"), [&] { ++yields; });
    QVERIFY(!QFile::exists(box.path("ro.txt")));
    deleteFileQuiet(box.path("ro.txt"), [&] { ++yields; }); // already gone: nothing escapes
    // Each call yields once, whether or not a file was there.
    QCOMPARE(yields, 2);
}

void PathRoutinesTest::deleteFileForced_reportsAMissingFile()
{
    SandBox box;
    // Unlike the quiet form, the forced delete raises when there is no file to remove.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, deleteFileForced(box.path("missing")));
}

void PathRoutinesTest::nativePath_keepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QByteArray("/home/a/IMG_0001.JPG") << "/home/a/IMG_0001.JPG";
    QTest::newRow("UTF-8 letters") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\u00e9");
    QTest::newRow("four-byte letter")
        << QByteArray("\xf0\x9f\x8c\x84.png") << QString::fromUtf8("\U0001F304.png");
    // Its second half is one of the characters that stand for bytes, were it alone.
    QTest::newRow("letter U+1F480")
        << QByteArray("\xf0\x9f\x92\x80") << QString::fromUtf8("\U0001F480");
    // A byte-order mark at the start is kept as U+FEFF, not dropped.
    QTest::newRow("byte-order mark first") << QByteArray("\xef\xbb\xbf"
                                                         "a")
                                           << QChar(0xfeff) + QStringLiteral("a");
    QTest::newRow("no UTF-8 at all")
        << QByteArray("\xff\xfe.jpg") << escapes({0xff, 0xfe}) + ".jpg";
    QTest::newRow("Latin-1 letter")
        << QByteArray("caf\xe9.jpg") << "caf" + escapes({0xe9}) + ".jpg";
    // From here on every byte of an invalid sequence is escaped on its own, even where its first
    // bytes could begin a valid one: a cut-off sequence, an overlong form, an encoded surrogate
    // and a value past U+10FFFF.
    QTest::newRow("sequence cut off") << QByteArray("\xe2\x82") << escapes({0xe2, 0x82});
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << escapes({0xc0, 0xaf});
    // Would read as the stand-in for the byte 0xFF, were surrogates decoded.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\xbf") << escapes({0xed, 0xb3, 0xbf});
    QTest::newRow("past the last code point")
        << QByteArray("\xf4\x90\x80\x80") << escapes({0xf4, 0x90, 0x80, 0x80});
    // Decoding picks up again right after a stray byte, so the following é is read as a letter.
    QTest::newRow("letter after a stray byte")
        << QByteArray("\x80\xc3\xa9") << escapes({0x80}) + QString::fromUtf8("\u00e9");
}

void PathRoutinesTest::nativePath_keepsEveryByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    // Each row is checked both ways, so a path read from the system writes back to the same bytes.
    QCOMPARE(pathFromNative(bytes), path);
    QCOMPARE(nativePath(path), bytes);
}

void PathRoutinesTest::namesThatAreNotUtf8_areFoundWrittenAndDeleted()
{
    SandBox box;
    // The folder is encoded once and the raw names are added as bytes, so the system sees them
    // unchanged.
    const QByteArray folder = QFile::encodeName(box.path()) + '/';
    const QByteArray name = "\xff\xfe.jpg";
    const QByteArray written = "\xff\xfe_0001.png";
    // The sandbox cannot remove names that are not UTF-8 itself.
    const auto cleanUp = qScopeGuard([&] {
        ::unlink((folder + name).constData());
        ::unlink((folder + written).constData());
    });
    ::close(::open((folder + name).constData(), O_CREAT | O_WRONLY, 0644));
    // The raw name becomes the escaped QString that the routines below take.
    const QString path = pathFromNative(folder + name);

    QVERIFY(pathExists(path));
    QCOMPARE(isFolderPath(path), std::optional<bool>(false));
    // Given an escaped path, the atomic write must create the file under the exact raw bytes,
    // which access checks on the native name.
    writeFileAtomically("piece", pathFromNative(folder + written));
    QVERIFY(::access((folder + written).constData(), F_OK) == 0);
    deleteFileForced(path);
    QVERIFY(::access((folder + name).constData(), F_OK) != 0);
}

void PathRoutinesTest::absoluteCleanPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("absolute");
    // Expected results for relative paths are built from the current folder when the data is made.
    const QString current = QDir::currentPath();
    QTest::newRow("relative") << "a/../b/" << current + "/b";
    QTest::newRow("current folder") << "." << current;
    // Doubled separators, "." parts and the trailing separator are removed.
    QTest::newRow("absolute") << "/x//y/./z/"
                              << "/x/y/z";
    // An empty path stays empty rather than becoming the current folder.
    QTest::newRow("empty") << ""
                           << "";
    // An escaped byte passes through the cleaning untouched.
    QTest::newRow("not UTF-8") << "old/" + escapes({0xff}) << current + "/old/" + escapes({0xff});
}

void PathRoutinesTest::absoluteCleanPath()
{
    QFETCH(QString, path);
    QFETCH(QString, absolute);
    QCOMPARE(pantilo::absoluteCleanPath(path), absolute);
}

QTEST_GUILESS_MAIN(PathRoutinesTest)
#include "tst_pathroutines.moc"
