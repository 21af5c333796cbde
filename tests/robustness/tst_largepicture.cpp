#include "engine/errors/runtimeerror.h"
#include "engine/image/imageguard.h"
#include "tests/robustness/hostilefiles.h"
#include "tests/support/splitrunrig.h"

#include <QImageReader>
#include <QTest>

using namespace pantilo;

// A valid picture of 800 megapixels: split when the machine can hold it, refused with
// "Out of memory" at the decode step when it cannot, never the end of the program.
class LargePictureTest : public QObject {
    Q_OBJECT
private slots:
    void eightHundredMegapixels_areSplitOrRefusedAtTheDecodeStep();
};

void LargePictureTest::eightHundredMegapixels_areSplitOrRefusedAtTheDecodeStep()
{
    const QSize size(40000, 20000);
    SplitRunRig run;
    run.box.writeFile(QStringLiteral("huge.png"), hostile::blackPng(size.width(), size.height()));
    run.host.entries << run.box.path(QStringLiteral("huge.png"))
                     << run.box.writeImage(QStringLiteral("after.png"), 20, 20);
    run.host.bmp = false; // black cells make small JPEG pieces
    run.host.rows = run.host.columns = QStringLiteral("2");
    const bool fits = pictureFitsInMemory(decodedPictureBytes(size, QImage::Format_RGB32),
                                          availableMemoryBytes());

    run.start();

    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    QCOMPARE(run.outputNames().filter(QStringLiteral("after_")).size(), 4);
    if (!fits) {
        QCOMPARE(run.reportSteps(), QStringList{"150"});
        QCOMPARE(run.reportDescriptions(), QStringList{standardDescription(OutOfMemory)});
        return;
    }
    QCOMPARE(run.dialogs.errorReports(), QStringList());
    for (int number = 1; number <= 4; ++number) {
        QImageReader piece(run.host.outputFolder
                           + QStringLiteral("/huge_%1.jpg").arg(number, 4, 10, QChar(u'0')));
        QCOMPARE(piece.size(), QSize(20000, 10000));
    }
}

QTEST_GUILESS_MAIN(LargePictureTest)
#include "tst_largepicture.moc"
