#include "engine/platform/mappedfile.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace pantilo;

namespace {

constexpr qint64 FileBytes = 5 * 4096 + 100;

QByteArray pattern()
{
    QByteArray bytes(FileBytes, '\0');
    for (qint64 i = 0; i < FileBytes; ++i)
        bytes[i] = char(1 + i % 251); // never zero
    return bytes;
}

bool resize(const QString& path, qint64 size)
{
    return ::truncate(QFile::encodeName(path).constData(), off_t(size)) == 0;
}

// Sums every byte of the mapping, as a walk over the file would read them.
qint64 sumOfBytes(const MappedFile& file)
{
    qint64 total = 0;
    for (qint64 i = 0; i < file.size(); ++i)
        total += file.data()[i];
    return total;
}

qint64 sumOf(const QByteArray& bytes)
{
    qint64 total = 0;
    for (const char byte : bytes)
        total += uchar(byte);
    return total;
}

} // namespace

// Another program may cut a picture while we read its mapping: the program goes on, reading
// zeros where the file has no bytes any more, and the mapping tells that it was cut.
class MappedFileTest : public QObject {
    Q_OBJECT
private slots:
    void fileChangedUnderTheMapping_readsOnAndTellsWhetherItWasCut_data();
    void fileChangedUnderTheMapping_readsOnAndTellsWhetherItWasCut();
    void twoMappings_onlyTheCutOneTellsIt();
    void notARegularFile_isNotMapped();
};

void MappedFileTest::fileChangedUnderTheMapping_readsOnAndTellsWhetherItWasCut_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::addColumn<bool>("cut");
    QTest::newRow("unchanged") << FileBytes << false;
    QTest::newRow("grown") << FileBytes + 10000 << false;
    QTest::newRow("cut inside its last page") << FileBytes - 50 << true;
    QTest::newRow("cut to two pages and a bit") << qint64(2 * 4096 + 7) << true;
    QTest::newRow("cut to nothing") << qint64(0) << true;
}

void MappedFileTest::fileChangedUnderTheMapping_readsOnAndTellsWhetherItWasCut()
{
    QFETCH(qint64, newSize);
    QFETCH(bool, cut);
    SandBox box;
    box.writeFile(QStringLiteral("picture"), pattern());
    const QString path = box.path(QStringLiteral("picture"));
    const MappedFile file(path);
    QVERIFY(file.data());
    QCOMPARE(file.size(), FileBytes);
    QVERIFY(resize(path, newSize));

    // Bytes the file still holds read as they were, the rest as zeros.
    QCOMPARE(sumOfBytes(file), sumOf(pattern().left(newSize)));
    QCOMPARE(file.truncated(), cut);
}

void MappedFileTest::twoMappings_onlyTheCutOneTellsIt()
{
    SandBox box;
    box.writeFile(QStringLiteral("kept"), pattern());
    box.writeFile(QStringLiteral("cut"), pattern());
    const MappedFile kept(box.path(QStringLiteral("kept")));
    const MappedFile cut(box.path(QStringLiteral("cut")));
    QVERIFY(resize(box.path(QStringLiteral("cut")), 100));

    QCOMPARE(sumOfBytes(cut), sumOf(pattern().left(100)));
    QCOMPARE(sumOfBytes(kept), sumOf(pattern()));
    QVERIFY(cut.truncated());
    QVERIFY(!kept.truncated());
}

void MappedFileTest::notARegularFile_isNotMapped()
{
    SandBox box;
    box.writeFile(QStringLiteral("empty"), {});
    for (const QString& path :
         {box.path(), box.path(QStringLiteral("empty")), box.path(QStringLiteral("missing"))}) {
        const MappedFile file(path);
        QVERIFY(!file.data());
        QCOMPARE(file.size(), qint64(0));
        QVERIFY(!file.truncated());
    }
}

QTEST_GUILESS_MAIN(MappedFileTest)
#include "tst_mappedfile.moc"
