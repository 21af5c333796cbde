#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/regularfile.h"
#include "tests/support/errornumbers.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <unistd.h>

using namespace pantilo;

namespace {

const QByteArray content = "picture bytes";

// Makes what kind names at bytes (in folder); false when it could not be made.
bool make(const QString& kind, const QByteArray& bytes, const QByteArray& folder)
{
    if (kind == QLatin1String("file"))
        return writeFileAt(bytes, content);
    if (kind == QLatin1String("link to a file"))
        return writeFileAt(folder + "target", content)
               && ::symlink((folder + "target").constData(), bytes.constData()) == 0;
    return kind == QLatin1String("nothing") || makeSpecialFile(kind, bytes);
}

} // namespace

// Every picture is opened by one routine: by its name's bytes, and only when it is a regular
// file, so that nothing named like a picture keeps a reader waiting.
class RegularFileTest : public QObject {
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
};

void RegularFileTest::opening_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("errorNumber"); // of the failed open; 0 when it opens
    QTest::newRow("plain name") << "file" << QByteArray("photo.jpg") << 0;
    QTest::newRow("name with a byte that is no UTF-8") << "file" << QByteArray("\xff\xfe.jpg") << 0;
    QTest::newRow("Latin-1 name") << "file" << QByteArray("caf\xe9.jpg") << 0;
    QTest::newRow("link to a file") << "link to a file" << QByteArray("link.jpg") << 0;
    QTest::newRow("nothing there") << "nothing" << QByteArray("gone\xe9.jpg") << int(FileNotFound);
    QTest::newRow("folder") << "folder" << QByteArray("folder.jpg") << int(InvalidPicture);
    QTest::newRow("named pipe") << "pipe" << QByteArray("x\xff.jpg") << int(InvalidPicture);
    QTest::newRow("link to a named pipe")
        << "link to a pipe" << QByteArray("pipelink.jpg") << int(InvalidPicture);
    QTest::newRow("device /dev/zero") << "device" << QByteArray("zero.jpg") << int(InvalidPicture);
    QTest::newRow("socket") << "socket" << QByteArray("s.jpg") << int(InvalidPicture);
}

void RegularFileTest::opening()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, name);
    QFETCH(int, errorNumber);
    SandBox box;
    const QByteArray folder = nativePath(box.path()) + '/';
    QVERIFY(make(kind, folder + name, folder));
    const QString path = pathFromNative(folder + name);

    // Each opener: a pipe nobody writes to would block an ordinary open for good.
    const int descriptor = openRegularFile(path);
    const int openErrno = errno;
    QCOMPARE(descriptor >= 0, errorNumber == 0);
    if (descriptor >= 0) {
        char bytes[32] = {};
        QCOMPARE(::read(descriptor, bytes, sizeof bytes), qsizetype(content.size()));
        QCOMPARE(QByteArray(bytes), content);
        ::close(descriptor);
    } else {
        QCOMPARE(pictureOpenErrorNumber(openErrno), errorNumber);
    }
    std::FILE* stream = openRegularFileStream(path);
    QCOMPARE(stream != nullptr, errorNumber == 0);
    if (stream)
        std::fclose(stream);
    QFile file;
    QCOMPARE(openRegularFile(file, path), errorNumber == 0);
    if (errorNumber == 0)
        QCOMPARE(file.readAll(), content);

    // The check made before anything opens the file agrees.
    QCOMPARE(errorNumberOf([&] { checkRegularFile(path); }), errorNumber);
}

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regularfile.moc"
