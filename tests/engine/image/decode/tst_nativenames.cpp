#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/previewdecoder.h"
#include "engine/image/decode/rowsource.h"
#include "engine/platform/nativepath.h"
#include "tests/engine/image/formatfixtures.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>

using namespace pantilo;

namespace {

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, format);
    return writer.write(picture) ? bytes : QByteArray();
}

// A 16-bit RGB PNG whose tRNS chunk names a colour key, read by the program's own decoder.
QByteArray keyedPng(QSize size)
{
    std::vector<std::vector<quint16>> rows(size_t(size.height()),
                                           std::vector<quint16>(size_t(size.width()) * 3, 0x4321));
    return formatfixture::withChunks(
        formatfixture::png16(size, 2, false, rows),
        formatfixture::pngChunk("tRNS", QByteArray("\x43\x21\x43\x21\x43\x21", 6)));
}

} // namespace

// A file name is bytes, and a name that is not UTF-8 (an old camera card's "\xff\xfe.jpg",
// a Latin-1 "caf\xe9.jpg") opens in every reader of a picture as any other does: Qt's own
// openers would look for a name with U+FFFD in it and report the file missing.
class NativeNamesTest : public QObject {
    Q_OBJECT
private slots:
    void everyReader_opensNamesThatAreNotUtf8_data();
    void everyReader_opensNamesThatAreNotUtf8();
};

void NativeNamesTest::everyReader_opensNamesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shownSize"); // orientation applied
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<QByteArray>("iccProfile");
    const QImage picture = gradientImage(30, 20);
    const QByteArray profile = jpegfixture::fakeIccProfile(600, "RGB ");
    QTest::newRow("jpeg turned by its EXIF, with a colour profile")
        << QByteArray("jpg")
        << jpegfixture::withOrientation(
               jpegfixture::encode(picture, jpegfixture::Layout::Colour420, 85, profile), 6)
        << QSize(20, 30) << true << profile;
    QTest::newRow("png") << QByteArray("png") << encoded(picture, "PNG") << QSize(30, 20) << true
                         << QByteArray();
    QTest::newRow("keyed 16-bit png")
        << QByteArray("png") << keyedPng(QSize(30, 20)) << QSize(30, 20) << false << QByteArray();
    QTest::newRow("bmp") << QByteArray("bmp") << encoded(picture, "BMP") << QSize(30, 20) << true
                         << QByteArray();
    // Qt writes no GIF: the smallest one, a single white pixel, by hand.
    const QByteArray gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0"
                         "\x02\x02"
                         "D\x01\0;",
                         35);
    QTest::newRow("gif") << QByteArray("gif") << gif << QSize(1, 1) << false << QByteArray();
    QTest::newRow("tiff") << QByteArray("tif") << encoded(picture, "TIFF") << QSize(30, 20) << true
                          << QByteArray();
}

void NativeNamesTest::everyReader_opensNamesThatAreNotUtf8()
{
    QFETCH(QByteArray, extension);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shownSize);
    QFETCH(bool, streamed);
    QFETCH(QByteArray, iccProfile);
    QVERIFY(!bytes.isEmpty());
    SandBox box;
    for (const QByteArray& stem : {QByteArray("\xff\xfe"), QByteArray("caf\xe9")}) {
        const QString path = pathFromNative(nativePath(box.path()) + '/' + stem + '.' + extension);
        QVERIFY(writeFileAt(nativePath(path), bytes));

        const QImage decoded = decodePicture(path);
        QCOMPARE(decoded.size(), shownSize);
        QCOMPARE(decodePreview(path, QSize(100, 100)).fullSize, shownSize);
        QCOMPARE(openRowSource(path) != nullptr, streamed);
        QCOMPARE(sourceIccProfile(path, decoded), iccProfile);
        if (extension == "jpg")
            QCOMPARE(examineJpegFile(path), JpegShape::Complete);
    }
}

QTEST_GUILESS_MAIN(NativeNamesTest)
#include "tst_nativenames.moc"
