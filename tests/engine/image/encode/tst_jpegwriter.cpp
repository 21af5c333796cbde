/*
 * Checks savePictureAsJpeg. Any quality from 0 to 255, and pictures with alpha or one bit a pixel,
 * give a readable JPEG with no other file left. Quality above 100 writes the bytes of 100, low
 * quality gives a smaller file, and an existing file is replaced. Each failure raises RuntimeError
 * number 5, whose text ends in a status, and the folder is left as it was.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegwriter.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTest>

using namespace pantilo;

namespace {

// The status at the end of the writer's error text, -1 when the text has another form.
int statusOf(const RuntimeError& error)
{
    // The status is read after this prefix; a text without it, or without a number after it, gives
    // -1, which fails the comparison.
    const QString prefix = QStringLiteral("Cannot save the image. GDI+ Error:");
    if (!error.description().startsWith(prefix))
        return -1;
    bool isNumber = false;
    const int status = error.description().mid(prefix.size()).toInt(&isNumber);
    return isNumber ? status : -1;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class JpegWriterTest : public QObject {
    Q_OBJECT
private slots:
    void quality_givesAReadableJpeg_data();
    void quality_givesAReadableJpeg();
    void qualityAbove100_actsAs100();
    void lowQuality_givesSmallerFileThanHigh();
    void existingFile_isReplaced();
    void failures_raiseError5WithTheirStatus_data();
    void failures_raiseError5WithTheirStatus();
    void unwritableFolder_raisesNonZeroStatusAndLeavesNoFile();
};

void JpegWriterTest::quality_givesAReadableJpeg_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("format");
    QTest::newRow("quality 0") << 0 << int(QImage::Format_RGB32);
    QTest::newRow("quality 100") << 100 << int(QImage::Format_RGB32);
    QTest::newRow("quality 255") << 255 << int(QImage::Format_RGB32);
    QTest::newRow("picture with alpha") << 85 << int(QImage::Format_ARGB32);
    QTest::newRow("one bit picture") << 85 << int(QImage::Format_Mono);
}

void JpegWriterTest::quality_givesAReadableJpeg()
{
    QFETCH(int, quality);
    QFETCH(int, format);
    SandBox box;
    const QString path = box.path(QStringLiteral("piece_0001.jpg"));
    const QImage picture = gradientImage(67, 41).convertToFormat(QImage::Format(format));

    savePictureAsJpeg(picture, path, quint8(quality));

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    QCOMPARE(written.size(), QSize(67, 41));
    // Hidden files are listed too, so any temporary file left beside the piece fails this check.
    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("piece_0001.jpg")});
}

void JpegWriterTest::qualityAbove100_actsAs100()
{
    SandBox box;
    const QImage picture = gradientImage(80, 60);
    savePictureAsJpeg(picture, box.path(QStringLiteral("a.jpg")), 100);
    // 101 and 255 must write files byte-identical to quality 100.
    savePictureAsJpeg(picture, box.path(QStringLiteral("b.jpg")), 101);
    savePictureAsJpeg(picture, box.path(QStringLiteral("c.jpg")), 255);

    const QByteArray at100 = readAll(box.path(QStringLiteral("a.jpg")));
    QVERIFY(!at100.isEmpty());
    QCOMPARE(readAll(box.path(QStringLiteral("b.jpg"))), at100);
    QCOMPARE(readAll(box.path(QStringLiteral("c.jpg"))), at100);
}

void JpegWriterTest::lowQuality_givesSmallerFileThanHigh()
{
    SandBox box;
    const QImage picture = gradientImage(300, 200);
    savePictureAsJpeg(picture, box.path(QStringLiteral("low.jpg")), 0);
    savePictureAsJpeg(picture, box.path(QStringLiteral("high.jpg")), 100);
    // The quality-0 file must be under half the size of the quality-100 one.
    QVERIFY(QFileInfo(box.path(QStringLiteral("low.jpg"))).size() * 2
            < QFileInfo(box.path(QStringLiteral("high.jpg"))).size());
}

void JpegWriterTest::existingFile_isReplaced()
{
    SandBox box;
    // A larger non-JPEG file sits at the target name; reading back a 20 × 10 picture shows it was
    // replaced.
    box.writeFile(QStringLiteral("piece.jpg"), QByteArray(100000, 'x'));
    savePictureAsJpeg(gradientImage(20, 10), box.path(QStringLiteral("piece.jpg")), 50);
    QCOMPARE(QImage(box.path(QStringLiteral("piece.jpg"))).size(), QSize(20, 10));
}

void JpegWriterTest::failures_raiseError5WithTheirStatus_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("nullPicture");
    QTest::addColumn<int>("status");
    QTest::newRow("missing folder") << "absent/piece.jpg" << false << int(ImagingFileNotFound);
    QTest::newRow("folder is a file") << "file.txt/piece.jpg" << false << int(ImagingFileNotFound);
    QTest::newRow("path names a folder") << "folder" << false << int(ImagingFileAccessError);
    QTest::newRow("empty picture") << "piece.jpg" << true << int(ImagingInvalidParameter);
    // The empty path stays empty below instead of being resolved inside the sandbox.
    QTest::newRow("empty path") << "" << false << int(ImagingInvalidParameter);
}

void JpegWriterTest::failures_raiseError5WithTheirStatus()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, nullPicture);
    QFETCH(int, status);
    SandBox box;
    // A file and an empty folder give the rows something to fail against.
    box.fill({QStringLiteral("file.txt"), QStringLiteral("folder/")});
    const QStringList before = QDir(box.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The empty-path row passes a null QString rather than a path inside the sandbox.
    const QString path = relativePath.isEmpty() ? QString() : box.path(relativePath);

    try {
        savePictureAsJpeg(nullPicture ? QImage() : gradientImage(10, 10), path, 75);
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), 5);
        QCOMPARE(statusOf(error), status);
    }
    // No failure may add or remove an entry, and the existing folder must stay empty.
    QCOMPARE(QDir(box.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QDir(box.path(QStringLiteral("folder"))).isEmpty());
}

void JpegWriterTest::unwritableFolder_raisesNonZeroStatusAndLeavesNoFile()
{
    SandBox box;
    box.fill({QStringLiteral("locked/")});
    QString folder = box.path(QStringLiteral("locked"));
    // Owner read and execute only, so an ordinary user cannot create a file inside.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(folder).isWritable()) // the superuser writes anywhere, but not into /sys
        folder = QStringLiteral("/sys");

    try {
        savePictureAsJpeg(gradientImage(10, 10), folder + QStringLiteral("/piece.jpg"), 75);
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), 5);
        QCOMPARE(statusOf(error), int(ImagingFileAccessError));
    }
    QVERIFY(QDir(box.path(QStringLiteral("locked"))).isEmpty());
    // No entry whose name holds "piece", hidden ones included, may remain where the write was
    // tried.
    QVERIFY(QDir(folder)
                .entryList({QStringLiteral("*piece*")}, QDir::AllEntries | QDir::Hidden)
                .isEmpty());
    // Write permission is given back to the locked folder at the end.
    QFile::setPermissions(box.path(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(JpegWriterTest)
#include "tst_jpegwriter.moc"
