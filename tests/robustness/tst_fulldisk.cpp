#include "engine/errors/runtimeerror.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace pantilo;

namespace {

QString pieceName(int number, const QString& extension)
{
    return QStringLiteral("photo_%1%2").arg(number, 4, 10, QChar(u'0')).arg(extension);
}

} // namespace

// When the output fills up or turns read-only in the middle of a run, every piece that
// cannot be written is reported, none is left half written under its name, the pieces
// written before stay whole, and the run ends with "Done.".
class FullDiskTest : public QObject {
    Q_OBJECT
private slots:
    void outputFailsMidRun_reportsEachPieceAndKeepsTheOthersWhole_data();
    void outputFailsMidRun_reportsEachPieceAndKeepsTheOthersWhole();
};

void FullDiskTest::outputFailsMidRun_reportsEachPieceAndKeepsTheOthersWhole_data()
{
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<bool>("readOnlyAfterARow"); // else the file system fills up
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("description");
    QTest::newRow("bmp, disk full") << true << false << "168" << standardDescription(DiskFull);
    QTest::newRow("jpeg, disk full") << false << false << "172"
                                     << "Cannot save the image. GDI+ Error:7";
    QTest::newRow("bmp, turned read-only after a row")
        << true << true << "168" << standardDescription(PermissionDenied);
}

void FullDiskTest::outputFailsMidRun_reportsEachPieceAndKeepsTheOthersWhole()
{
    QFETCH(bool, bmp);
    QFETCH(bool, readOnlyAfterARow);
    QFETCH(QString, step);
    QFETCH(QString, description);
    // Pieces of 100 × 100 gradient pixels: about 30 KB as BMP, 4 KB as JPEG.
    SmallFileSystem disk(bmp ? "100k" : "16k");
    if (!disk.isMounted())
        QSKIP("a small file system cannot be mounted here (root is needed)");
    SplitRunRig run;
    run.host.outputFolder = disk.path();
    run.host.bmp = bmp;
    const QString extension = bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    // A piece of an earlier run under the last name: a failed write must leave it as it was.
    const QString earlier = disk.path() + u'/' + pieceName(6, extension);
    const QImage earlierPiece = gradientImage(8, 8);
    QVERIFY(earlierPiece.save(earlier, bmp ? "BMP" : "JPEG"));
    QFile earlierFile(earlier);
    QVERIFY(earlierFile.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlierFile.readAll();
    earlierFile.close();
    bool madeReadOnly = false;
    if (readOnlyAfterARow) {
        run.host.onYield = [&] {
            // The earlier piece and the first row of three: no piece file is open then, so
            // the file system can be turned read-only.
            if (!madeReadOnly && QDir(disk.path()).entryList(QDir::Files).size() == 4)
                madeReadOnly = disk.makeReadOnly();
        };
    }
    run.host.entries << run.box.writeImage(QStringLiteral("photo.png"), 300, 200);

    run.start();

    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    QVERIFY(!readOnlyAfterARow || madeReadOnly);
    const QStringList names = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList failed;
    bool earlierKept = false;
    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(3);
    cutter.setPicture(gradientImage(300, 200));
    for (int number = 1; number <= 6; ++number) {
        const QString name = pieceName(number, extension);
        QFile piece(disk.path() + u'/' + name);
        if (number == 6 && piece.open(QIODevice::ReadOnly) && piece.readAll() == earlierBytes) {
            earlierKept = true;
            failed << name;
            continue;
        }
        if (!names.contains(name)) {
            failed << name;
            continue;
        }
        const QImage written(piece.fileName());
        QCOMPARE(written.size(), QSize(100, 100));
        if (bmp)
            QCOMPARE(written.convertToFormat(QImage::Format_RGB32), cutter.cell(number - 1));
    }
    QVERIFY2(failed.size() >= 1 && failed.size() <= 4, qPrintable(failed.join(u',')));
    // Reports of one entry at one step with one error may be grouped into one.
    QStringList steps = run.reportSteps();
    QStringList descriptions = run.reportDescriptions();
    QVERIFY(!steps.isEmpty() && steps.size() <= failed.size());
    steps.removeDuplicates();
    descriptions.removeDuplicates();
    QCOMPARE(steps, QStringList{step});
    QCOMPARE(descriptions, QStringList{description});
    // Nothing else is left behind: no temporary file, no piece cut short.
    QCOMPARE(names.size(), 6 - failed.size() + (earlierKept ? 1 : 0));
}

QTEST_GUILESS_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"
