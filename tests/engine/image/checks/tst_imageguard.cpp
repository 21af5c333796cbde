/*
 * Checks the memory guard for decoded pictures: how many bytes a decoded picture takes from its
 * size and format, the rule that a peak fits when it uses at most half of the available memory,
 * the peaks of the whole-picture and streamed cutting paths, the available memory read from the
 * system, and the guard that throws for a size no memory holds. Each data function builds rows
 * whose expected numbers are worked out by hand from the sizes, and its paired slot fetches and
 * compares them.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/imageguard.h"

#include <QTest>

#include <limits>
#include <unistd.h>

using namespace pantilo;

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;
// The largest qint64, returned when a true count would overflow.
constexpr qint64 Saturated = std::numeric_limits<qint64>::max();
} // namespace

class ImageGuardTest : public QObject {
    Q_OBJECT
private slots:
    void decodedBytes_followTheStoredRows_data();
    void decodedBytes_followTheStoredRows();
    void fits_whenThePeakTakesAtMostHalfOfWhatIsAvailable_data();
    void fits_whenThePeakTakesAtMostHalfOfWhatIsAvailable();
    void peaks_countWhatEachPathHolds_data();
    void peaks_countWhatEachPathHolds();
    void availableMemory_isPositiveAndWithinThePhysicalMemory();
    void guard_refusesWhatNoMachineHolds_andPassesAnUnknownSize();
};

void ImageGuardTest::decodedBytes_followTheStoredRows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qint64>("bytes");
    // 1000 pixels × 4 bytes = 4000 bytes a row, × 500 rows.
    QTest::newRow("32-bit") << QSize(1000, 500) << QImage::Format_RGB32 << qint64(2000000);
    QTest::newRow("64000 x 64000 at 32 bits")
        << QSize(64000, 64000) << QImage::Format_RGB32 << qint64(16384000000);
    QTest::newRow("16 bits a channel") << QSize(10, 10) << QImage::Format_RGBA64 << qint64(800);
    // A 3-byte row pads to 4 bytes, so 2 rows take 8.
    QTest::newRow("8-bit rows padded to 32 bits")
        << QSize(3, 2) << QImage::Format_Grayscale8 << qint64(8);
    // 33 one-bit pixels need 33 bits, padded to 64 bits = 8 bytes a row, × 2 rows.
    QTest::newRow("1-bit rows padded to 32 bits")
        << QSize(33, 2) << QImage::Format_Mono << qint64(16);
    // An unknown format counts 4 bytes a pixel: 10 × 10 × 4.
    QTest::newRow("format unknown: 32 bits")
        << QSize(10, 10) << QImage::Format_Invalid << qint64(400);
    QTest::newRow("empty") << QSize(0, 5) << QImage::Format_RGB32 << qint64(0);
    // QSize() is -1 × -1; a size that is not known counts as nothing.
    QTest::newRow("unknown size") << QSize() << QImage::Format_RGB32 << qint64(0);
    // The height counts by its magnitude: 12124184 × 4 bytes × 16 rows = 775947776.
    QTest::newRow("negative height of a top-down bmp")
        << QSize(12124184, -16) << QImage::Format_RGB32 << qint64(775947776);
    // The true count overflows qint64 and is clamped to its maximum.
    QTest::newRow("largest size saturates")
        << QSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max())
        << QImage::Format_RGBA64 << Saturated;
}

void ImageGuardTest::decodedBytes_followTheStoredRows()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QFETCH(qint64, bytes);
    QCOMPARE(decodedPictureBytes(size, format), bytes);
}

void ImageGuardTest::fits_whenThePeakTakesAtMostHalfOfWhatIsAvailable_data()
{
    QTest::addColumn<qint64>("peak");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("fits");
    QTest::newRow("3 GB of 8 GB") << 3 * GiB << 8 * GiB << true;
    QTest::newRow("exactly half") << 4 * GiB << 8 * GiB << true;
    QTest::newRow("one byte more") << 4 * GiB + 1 << 8 * GiB << false;
    // Half of 23 GiB is about 12.3 GB, below the 16.4 GB peak.
    QTest::newRow("16 GB picture, 23 GB free") << 16384000000LL << 23 * GiB << false;
    QTest::newRow("nothing to hold, nothing free") << qint64(0) << qint64(0) << true;
    // Half of one byte is less than one byte, so nothing fits.
    QTest::newRow("one byte, nothing free") << qint64(1) << qint64(1) << false;
    // A saturated peak never fits, even against a saturated amount available.
    QTest::newRow("saturated size") << Saturated << Saturated << false;
}

void ImageGuardTest::fits_whenThePeakTakesAtMostHalfOfWhatIsAvailable()
{
    QFETCH(qint64, peak);
    QFETCH(qint64, available);
    QFETCH(bool, fits);
    QCOMPARE(pictureFitsInMemory(peak, available), fits);
}

void ImageGuardTest::peaks_countWhatEachPathHolds_data()
{
    QTest::addColumn<qint64>("peak");
    QTest::addColumn<qint64>("expected");
    const QSize big(30000, 20000); // 600 megapixels, 2.4 GB at 32 bits
    const qint64 picture = 2400000000LL;
    // One strip of StripRows rows at 4 bytes a pixel; the encoders hold 64 bytes a column plus 256
    // KiB.
    const qint64 strip = 30000LL * 4 * StripRows;
    const qint64 encoders = 30000LL * 64 + 256 * 1024;
    // A 1 × 1 cut's cell is the whole picture: the 32-bit picture, three quarters of the cell's
    // 32-bit size, 1024 bytes and the fixed overhead.
    QTest::newRow("whole, 1 x 1: the picture and its bytes, cut without a copy")
        << wholePicturePeakBytes(big, QImage::Format_RGB32, 1, 1, false)
        << picture + picture / 4 * 3 + 1024 + ProgramOverheadBytes;
    QTest::newRow("whole, 10 x 10")
        << wholePicturePeakBytes(big, QImage::Format_RGB32, 10, 10, false)
        << picture + picture / 100 / 4 * 3 + 1024 + ProgramOverheadBytes;
    // The 24-bit picture takes 3 bytes a pixel, and each cell gets a 32-bit copy, a hundredth of
    // the 32-bit size, besides its three quarters.
    QTest::newRow("whole, 24-bit 10 x 10: cells converted to 32 bits")
        << wholePicturePeakBytes(big, QImage::Format_RGB888, 10, 10, false)
        << picture / 4 * 3 + picture / 100 + picture / 100 / 4 * 3 + 1024 + ProgramOverheadBytes;
    // Turning replaces the cell terms by a second full picture.
    QTest::newRow("whole, turned 10 x 10: twice the picture while turning")
        << wholePicturePeakBytes(big, QImage::Format_RGB32, 10, 10, true)
        << 2 * picture + ProgramOverheadBytes;
    // 1000 × 1000 at one byte is 1 MB, its 32-bit cell 4 MB, three quarters of that 3 MB.
    QTest::newRow("whole, 8-bit picture, cells converted to 32 bits")
        << wholePicturePeakBytes(QSize(1000, 1000), QImage::Format_Indexed8, 1, 1, false)
        << 1000000 + 4000000 + 3000000 + 1024 + ProgramOverheadBytes;
    QTest::newRow("streamed, 2 x 3: two strips and the encoders")
        << streamedPeakBytes(big, QImage::Format_RGB32, 2, 3)
        << 2 * strip + encoders + 2 * 256 * 1024 + ProgramOverheadBytes;
    // The same peak at a hundred times the height: streaming holds strips, not the picture.
    QTest::newRow("streamed, any height")
        << streamedPeakBytes(QSize(30000, 2000000), QImage::Format_RGB32, 2, 3)
        << 2 * strip + encoders + 2 * 256 * 1024 + ProgramOverheadBytes;
    // An overlap of 500 keeps 1000 rows of the full width for the next row of pieces.
    QTest::newRow("streamed, rows kept for overlapping pieces")
        << streamedPeakBytes(big, QImage::Format_RGB32, 2, 3, 1000)
        << 2 * strip + encoders + 2 * 256 * 1024 + 30000LL * 4 * 1000 + ProgramOverheadBytes;
    // An unknown size gives 0, without even the overhead.
    QTest::newRow("unknown size") << streamedPeakBytes(QSize(), QImage::Format_RGB32, 1, 1)
                                  << qint64(0);
}

void ImageGuardTest::peaks_countWhatEachPathHolds()
{
    QFETCH(qint64, peak);
    QFETCH(qint64, expected);
    QCOMPARE(peak, expected);
}

void ImageGuardTest::availableMemory_isPositiveAndWithinThePhysicalMemory()
{
    // Physical memory as pages × page size; the cast keeps the product in 64 bits.
    const qint64 physical = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    const qint64 available = availableMemoryBytes();
    QVERIFY2(available > 0, qPrintable(QString::number(available)));
    QVERIFY2(available <= physical,
             qPrintable(QStringLiteral("%1 of %2").arg(available).arg(physical)));
}

void ImageGuardTest::guard_refusesWhatNoMachineHolds_andPassesAnUnknownSize()
{
    try {
        // 1000000 × 1000000 × 4 bytes exceeds half of any memory, so the guard has to throw.
        guardDecodedSize(QSize(1000000, 1000000), QImage::Format_RGB32); // 4 TB
        QFAIL("a 4 TB picture was let through");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(OutOfMemory));
        QCOMPARE(error.description(), QStringLiteral("Out of memory"));
    }
    // With no size known the guard lets it through.
    guardDecodedSize(QSize(), QImage::Format_Invalid); // the decoder decides
    // 4000 × 3000 × 4 = 48 MB is let through.
    guardDecodedSize(QSize(4000, 3000), QImage::Format_RGB32);
}

QTEST_GUILESS_MAIN(ImageGuardTest)
#include "tst_imageguard.moc"
