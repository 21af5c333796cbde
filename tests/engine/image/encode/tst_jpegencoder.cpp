/*
 * Checks encodeJpegBytes by decoding its output with Qt. Every listed pixel layout encodes to a
 * picture of the same size, gray only for 8-bit gray input. Quality is clamped to 0–100, and at
 * one quality the result matches Qt's own writer. A cell that shares a wider picture's rows
 * encodes only its own pixels, and a null picture raises JpegEncodeError.
 */
#include "engine/image/encode/jpegencoder.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>

using namespace pantilo;

namespace {

QImage decoded(const QByteArray& bytes)
{
    QImage image;
    // A failed decode leaves the image null.
    image.loadFromData(bytes, "JPEG");
    return image;
}

// Mean absolute difference of the gray levels of two pictures of one size.
double meanGrayDifference(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size, since only a's size bounds the loops.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    // Divides by the pixel count, so a 67 × 45 picture averages over 3015 differences.
    return sum / (a.width() * a.height());
}

} // namespace

class JpegEncoderTest : public QObject {
    Q_OBJECT
private slots:
    void everyPixelLayout_encodesThePicture_data();
    void everyPixelLayout_encodesThePicture();
    void qualityScale_endsAreAcceptedAndClamped();
    void sameQuality_givesThePictureQtsWriterGives();
    void sharedCellOfAWiderPicture_encodesOnlyTheCell();
    void nullPicture_raisesEncodeError();
};

void JpegEncoderTest::everyPixelLayout_encodesThePicture_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("grayOut");
    QTest::newRow("32-bit rgb") << QImage::Format_RGB32 << false;
    QTest::newRow("32-bit argb") << QImage::Format_ARGB32 << false;
    QTest::newRow("premultiplied, converted") << QImage::Format_ARGB32_Premultiplied << false;
    QTest::newRow("24-bit rgb") << QImage::Format_RGB888 << false;
    QTest::newRow("rgba bytes") << QImage::Format_RGBA8888 << false;
    QTest::newRow("8-bit gray") << QImage::Format_Grayscale8 << true;
    QTest::newRow("16-bit rgb, converted") << QImage::Format_RGB16 << false;
}

void JpegEncoderTest::everyPixelLayout_encodesThePicture()
{
    QFETCH(QImage::Format, format);
    QFETCH(bool, grayOut);
    const QImage source = gradientImage(67, 45).convertToFormat(format);
    const QImage result = decoded(encodeJpegBytes(source, 95));
    QCOMPARE(result.size(), source.size());
    // Only 8-bit gray input is expected to decode as Grayscale8; every other layout gives colour
    // output.
    QCOMPARE(result.format() == QImage::Format_Grayscale8, grayOut);
    QVERIFY(meanGrayDifference(result, source) < 3.0);
}

void JpegEncoderTest::qualityScale_endsAreAcceptedAndClamped()
{
    const QImage source = gradientImage(64, 64);
    const QByteArray lowest = encodeJpegBytes(source, 0);
    const QByteArray highest = encodeJpegBytes(source, 100);
    QVERIFY(!decoded(lowest).isNull());
    QVERIFY(!decoded(highest).isNull());
    QVERIFY(lowest.size() < highest.size());
    // 255 must give the very bytes of quality 100, and -5 those of quality 0, showing the clamp at
    // both ends.
    QCOMPARE(encodeJpegBytes(source, 255), highest);
    QCOMPARE(encodeJpegBytes(source, -5), lowest);
}

void JpegEncoderTest::sameQuality_givesThePictureQtsWriterGives()
{
    const QImage source = gradientImage(320, 240);
    QByteArray standard; // Qt's own JPEG writer
    QBuffer buffer(&standard);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    QVERIFY(writer.write(source));
    const QByteArray ours = encodeJpegBytes(source, 85);
    // The same quality scale and quantisation: the same picture within rounding, and a
    // file of about the same size.
    QVERIFY(meanGrayDifference(decoded(ours), decoded(standard)) < 0.5);
    // The file size must be within a tenth of the standard file's size.
    QVERIFY(qAbs(ours.size() - standard.size()) < standard.size() / 10);
}

void JpegEncoderTest::sharedCellOfAWiderPicture_encodesOnlyTheCell()
{
    const QImage whole = gradientImage(300, 100);
    // A cell that reads the whole picture's rows in place, as the cutter hands them out.
    const QImage cell(whole.constScanLine(10) + 200 * 4, 50, 40, whole.bytesPerLine(),
                      whole.format());
    const QImage result = decoded(encodeJpegBytes(cell, 100));
    QCOMPARE(result.size(), QSize(50, 40));
    QVERIFY(meanGrayDifference(result, whole.copy(200, 10, 50, 40)) < 2.0);
}

void JpegEncoderTest::nullPicture_raisesEncodeError()
{
    QVERIFY_THROWS_EXCEPTION(JpegEncodeError, encodeJpegBytes(QImage(), 85));
}

QTEST_GUILESS_MAIN(JpegEncoderTest)
#include "tst_jpegencoder.moc"
