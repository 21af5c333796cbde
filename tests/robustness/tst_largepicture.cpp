#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/imageguard.h"
#include "tests/robustness/hostilefiles.h"
#include "tests/support/splitrunrig.h"

#include <QImageReader>
#include <QTest>

using namespace pantilo;

// Valid pictures of more than 800 megapixels: a plain PNG is streamed row by row into its
// pieces on any machine that has the strips' memory; one that must be decoded whole
// (interlaced) is split when the machine can hold it and refused with "Out of memory" at
// the decode step when it cannot, never the end of the program.
class LargePictureTest : public QObject {
    Q_OBJECT
private slots:
    void hugePng_isSplitOrRefusedAtTheDecodeStep_data();
    void hugePng_isSplitOrRefusedAtTheDecodeStep();
};

void LargePictureTest::hugePng_isSplitOrRefusedAtTheDecodeStep_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("839 megapixels, streamed, 1 x 2") << QSize(25200, 33300) << false << 1 << 2;
}

void LargePictureTest::hugePng_isSplitOrRefusedAtTheDecodeStep()
{
    QFETCH(QSize, size);
    QFETCH(bool, interlaced);
    QFETCH(int, rows);
    QFETCH(int, columns);
    SplitRunRig run;
    run.box.writeFile(QStringLiteral("huge.png"),
                      hostile::blackPng(size.width(), size.height(), interlaced));
    run.host.entries << run.box.path(QStringLiteral("huge.png"))
                     << run.box.writeImage(QStringLiteral("after.png"), 20, 20);
    run.host.bmp = false; // black cells make small JPEG pieces
    run.host.rows = QString::number(rows);
    run.host.columns = QString::number(columns);
    const qint64 peak =
        interlaced ? wholePicturePeakBytes(size, QImage::Format_RGB32, rows, columns, false)
                   : streamedPeakBytes(size, QImage::Format_RGB32, rows, columns);
    const bool fits = pictureFitsInMemory(peak, availableMemoryBytes());

    run.start();

    const int cells = rows * columns;
    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    QCOMPARE(run.outputNames().filter(QStringLiteral("after_")).size(), cells);
    if (!fits) {
        QCOMPARE(run.reportSteps(), QStringList{"150"});
        QCOMPARE(run.reportDescriptions(), QStringList{standardDescription(OutOfMemory)});
        return;
    }
    QCOMPARE(run.dialogs.errorReports(), QStringList());
    for (int number = 1; number <= cells; ++number) {
        QImageReader piece(run.host.outputFolder
                           + QStringLiteral("/huge_%1.jpg").arg(number, 4, 10, QChar(u'0')));
        QCOMPARE(piece.size(), QSize(size.width() / columns, size.height() / rows));
    }
}

QTEST_GUILESS_MAIN(LargePictureTest)
#include "tst_largepicture.moc"
