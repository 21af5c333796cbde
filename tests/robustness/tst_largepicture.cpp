#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/imageguard.h"
#include "tests/engine/image/formatfixtures.h"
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
    void piecesPastTheJpegLimit_areRefusedBeforeTheDecoding_data();
    void piecesPastTheJpegLimit_areRefusedBeforeTheDecoding();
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

// A run-length BMP of 70000 px across stored top-down, which the format does not allow: its
// header reads, and its decoding fails (481). JPEG pieces as wide as the picture are refused
// from the header, at the JPEG write step, as writing them would refuse them, so the
// decoding never comes; pieces a JPEG can hold, or BMP pieces, reach the decoding. A small
// file that claims a huge picture is thus refused at once, however long its decoding would
// take.
void LargePictureTest::piecesPastTheJpegLimit_areRefusedBeforeTheDecoding_data()
{
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("description");
    QTest::newRow("jpeg, one column of 70000 px") << false << 1 << "172"
                                                  << "Cannot save the image. GDI+ Error:1";
    QTest::newRow("jpeg, two columns of 35000 px")
        << false << 2 << "150" << standardDescription(InvalidPicture);
    QTest::newRow("bmp, one column") << true << 1 << "150" << standardDescription(InvalidPicture);
}

void LargePictureTest::piecesPastTheJpegLimit_areRefusedBeforeTheDecoding()
{
    QFETCH(bool, bmp);
    QFETCH(int, columns);
    QFETCH(QString, step);
    QFETCH(QString, description);
    formatfixture::Bmp wide;
    wide.width = 70000;
    wide.height = -2;
    wide.bits = 8;
    wide.compression = 1; // RLE8
    wide.palette = {qRgb(10, 20, 30), qRgb(200, 100, 50)};
    wide.pixels = QByteArray("\x04\x01\x00\x00\x04\x01\x00\x01", 8);
    SplitRunRig run;
    run.box.writeFile(QStringLiteral("wide.bmp"), formatfixture::bmpFile(wide));
    run.host.entries << run.box.path(QStringLiteral("wide.bmp"))
                     << run.box.writeImage(QStringLiteral("after.png"), 20, 20);
    run.host.bmp = bmp;
    run.host.rows = QStringLiteral("1");
    run.host.columns = QString::number(columns);

    run.start();

    QCOMPARE(run.reportSteps(), QStringList{step});
    QCOMPARE(run.reportDescriptions().value(0).section(QStringLiteral("\r\n"), 0, 0), description);
    QCOMPARE(run.outputNames().filter(QStringLiteral("wide_")), QStringList());
    QCOMPARE(run.outputNames().filter(QStringLiteral("after_")).size(), columns);
    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
}

QTEST_GUILESS_MAIN(LargePictureTest)
#include "tst_largepicture.moc"
