#include "engine/errors/runtimeerror.h"
#include "engine/platform/pathroutines.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QTest>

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
};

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
    const QString path = relative.isEmpty() ? QString() : box.path(relative);
    QCOMPARE(pathExists(path), exists);
    const std::optional<bool> isFolder = isFolderPath(path);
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
    writeBytesToNewFile("second", box.path("t"), yield);
    QFile file(box.path("t"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first"));
    QCOMPARE(yields, 2);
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
    QFile::setPermissions(box.path("ro.txt"), QFile::ReadOwner);
    int yields = 0;
    deleteFileQuiet(box.path("ro.txt"), [&] { ++yields; });
    QVERIFY(!QFile::exists(box.path("ro.txt")));
    deleteFileQuiet(box.path("ro.txt"), [&] { ++yields; }); // already gone: nothing escapes
    QCOMPARE(yields, 2);
}

void PathRoutinesTest::deleteFileForced_reportsAMissingFile()
{
    SandBox box;
    QVERIFY_THROWS_EXCEPTION(RuntimeError, deleteFileForced(box.path("missing")));
}

QTEST_GUILESS_MAIN(PathRoutinesTest)
#include "tst_pathroutines.moc"
