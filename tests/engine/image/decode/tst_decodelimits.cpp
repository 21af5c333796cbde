#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/bmpdecoder.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/jpegrowsource.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/pngrowsource.h"
#include "engine/image/decode/previewdecoder.h"
#include "engine/image/decode/tiffrowsource.h"
#include "engine/image/picturecutter.h"
#include "engine/platform/stopnow.h"
#include "tests/engine/image/formatfixtures.h"
#include "tests/support/errornumbers.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/pngfixtures.h"
#include "tests/support/sandbox.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace pantilo;

// Opens a file with one of the decoder's openers.
using Opener = std::function<void(const QString&)>;
Q_DECLARE_METATYPE(Opener)
// Reads the file at path, calling cut once part way (after the reader has looked at the
// file); true when the reader refused it.
using CutReader = std::function<bool(const QString& path, const std::function<void()>& cut)>;
Q_DECLARE_METATYPE(CutReader)

namespace {

// A flat gray progressive JPEG: its last scan (the final refinement of the AC coefficients,
// all zero) is a few end-of-band runs, the cheapest scan there is.
QByteArray flatProgressiveGray(int side)
{
    jpegfixture::Compression settings;
    settings.width = side;
    settings.height = side;
    settings.space = JCS_GRAYSCALE;
    settings.configure = [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); };
    const std::vector<uchar> row(size_t(side), 128);
    return jpegfixture::compressToMemory(settings, [&](int) { return row.data(); });
}

// The file with its last scan repeated until it has count scans more: a valid file that
// makes the decoder pass over every block once per scan.
QByteArray withRepeatedLastScan(const QByteArray& jpeg, int count)
{
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.left(end) + scan.repeated(count) + jpeg.mid(end);
}

// A small progressive JPEG coded arithmetically, full-resolution colour, whose frame header
// then claims the size given: no data bound holds for arithmetic coding.
QByteArray arithmeticClaiming(quint16 width, quint16 height)
{
    jpegfixture::Compression settings;
    settings.width = 64;
    settings.height = 64;
    settings.configure = [](jpeg_compress_struct& info) {
        info.arith_code = TRUE;
        jpeg_simple_progression(&info);
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    };
    const QImage picture =
        jpegfixture::detailedImage(64, 64).convertToFormat(QImage::Format_RGB888);
    QByteArray bytes =
        jpegfixture::compressToMemory(settings, [&](int y) { return picture.constScanLine(y); });
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xCA", 2)); // progressive, arithmetic
    if (frame < 0)
        return {};
    bytes[frame + 5] = char(height >> 8);
    bytes[frame + 6] = char(height & 0xFF);
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width & 0xFF);
    return bytes;
}

// Asks the work in hand to stop after the delay, on another thread.
class StopLater {
public:
    explicit StopLater(int milliseconds)
        : m_thread([milliseconds] {
              std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
              requestStopNow();
          })
    {
        clearStopNow();
    }
    ~StopLater()
    {
        m_thread.join();
        clearStopNow();
    }
    StopLater(const StopLater&) = delete;
    StopLater& operator=(const StopLater&) = delete;

private:
    std::thread m_thread;
};

// Whether the statement ended with DecodingStopped within a second of the request made
// after delay milliseconds.
bool stopsInTime(int delay, const std::function<void()>& statement)
{
    const StopLater stop(delay);
    QElapsedTimer timer;
    timer.start();
    try {
        statement();
    } catch (const DecodingStopped&) {
        return timer.elapsed() < delay + 1000;
    }
    return false;
}

} // namespace

class DecodeLimitsTest : public QObject {
    Q_OBJECT
private slots:
    void interlacedPng_isStreamedWithTheWholePicturesPixels_data();
    void interlacedPng_isStreamedWithTheWholePicturesPixels();
    void progressiveJpegOfTooManyScans_isRefused();
    void arithmeticProgressiveJpegClaimingAHugeSize_isRefusedByTheGuard();
    void stopRequest_endsAProgressiveJpegsLoadWithinASecond();
    void stopRequest_endsPuttingAnInterlacedPngTogether();
    void namedPipe_isRefusedByEveryOpenerWithoutWaiting_data();
    void namedPipe_isRefusedByEveryOpenerWithoutWaiting();
    void fileCutWhileItIsRead_isRefusedWithoutACrash_data();
    void fileCutWhileItIsRead_isRefusedWithoutACrash();
};

void DecodeLimitsTest::interlacedPng_isStreamedWithTheWholePicturesPixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("gray");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("colour 3x4") << QSize(101, 77) << false << 3 << 4;
    QTest::newRow("gray 2x2") << QSize(64, 50) << true << 2 << 2;
    // Narrow and short pictures leave some of the seven passes empty.
    QTest::newRow("colour 1 x 1") << QSize(1, 1) << false << 1 << 1;
    QTest::newRow("colour 3 x 5") << QSize(3, 5) << false << 1 << 1;
    QTest::newRow("gray 7 x 2") << QSize(7, 2) << true << 1 << 1;
}

void DecodeLimitsTest::interlacedPng_isStreamedWithTheWholePicturesPixels()
{
    QFETCH(QSize, size);
    QFETCH(bool, gray);
    QFETCH(int, rows);
    QFETCH(int, columns);
    SandBox box;
    const QString path = box.path("adam7.png");
    QVERIFY(pngfixture::writeInterlacedPng(
        path, jpegfixture::detailedImage(size.width(), size.height()), gray));

    const QImage whole = QImageReader(path).read();
    QVERIFY(!whole.isNull());
    PictureCutter cutter;
    cutter.setRows(qint16(rows));
    cutter.setColumns(qint16(columns));
    cutter.loadPicture(path);
    QVERIFY(cutter.picture().isNull()); // streamed
    for (int index = rows * columns - 1; index >= 0; --index) {
        const QImage expected = whole.copy(cutter.cellRect(index, size));
        QVERIFY2(cutter.cell(index) == expected.convertToFormat(cutter.cell(index).format()),
                 qPrintable(QStringLiteral("cell %1").arg(index)));
    }
}

void DecodeLimitsTest::progressiveJpegOfTooManyScans_isRefused()
{
    SandBox box;
    const QString path = box.path("scans.jpg");
    const QByteArray bomb = withRepeatedLastScan(flatProgressiveGray(4096), 20000);
    QVERIFY(bomb.size() > 500 * 1000);
    box.writeFile("scans.jpg", bomb);
    PictureCutter cutter;
    QCOMPARE(errorNumberOf([&] { cutter.loadPicture(path); }), int(InvalidPicture));

    // A file of the usual scans, and a few repeated, is decoded.
    box.writeFile("few.jpg", withRepeatedLastScan(flatProgressiveGray(64), 20));
    cutter.loadPicture(box.path("few.jpg"));
    QCOMPARE(cutter.cell(0).size(), QSize(64, 64));
}

void DecodeLimitsTest::arithmeticProgressiveJpegClaimingAHugeSize_isRefusedByTheGuard()
{
    SandBox box;
    const QByteArray claim = arithmeticClaiming(60000, 60000);
    QVERIFY(!claim.isEmpty());
    QVERIFY(claim.size() < 100 * 1000);
    box.writeFile("arith.jpg", claim);
    const QString path = box.path("arith.jpg");
    checkDataSuffices(path); // no bound for arithmetic coding: the guard decides
    // The coefficients alone: 60000² pixels of three components, two bytes each.
    JpegRowSource source(path);
    QVERIFY(source.heldBytes() >= qint64(60000) * 60000 * 3 * 2);
    PictureCutter cutter;
    QCOMPARE(errorNumberOf([&] { cutter.loadPicture(path); }), int(OutOfMemory));

    box.writeFile("small.jpg", arithmeticClaiming(64, 64)); // the same coding, its own size
    cutter.loadPicture(box.path("small.jpg"));
    QCOMPARE(cutter.cell(0).size(), QSize(64, 64));
}

void DecodeLimitsTest::stopRequest_endsAProgressiveJpegsLoadWithinASecond()
{
    SandBox box;
    // 450 scans over a million blocks: seconds of decoding before the first row.
    box.writeFile("slow.jpg", withRepeatedLastScan(flatProgressiveGray(8192), 440));
    PictureCutter cutter;
    QVERIFY(stopsInTime(200, [&] { cutter.loadPicture(box.path("slow.jpg")); }));
}

void DecodeLimitsTest::stopRequest_endsPuttingAnInterlacedPngTogether()
{
    SandBox box;
    const QString path = box.path("adam7.png");
    QVERIFY(pngfixture::writeInterlacedPng(path, jpegfixture::detailedImage(300, 200)));
    PictureCutter cutter;
    clearStopNow();
    requestStopNow(); // looked at every row of every pass
    bool stopped = false;
    try {
        cutter.loadPicture(path);
    } catch (const DecodingStopped&) {
        stopped = true;
    }
    clearStopNow();
    QVERIFY(stopped);
    cutter.loadPicture(path);
    QCOMPARE(cutter.cell(0).size(), QSize(300, 200));
}

void DecodeLimitsTest::namedPipe_isRefusedByEveryOpenerWithoutWaiting_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::newRow("check") << Opener([](const QString& p) { checkPictureFile(p); });
    QTest::newRow("data bound") << Opener([](const QString& p) { checkDataSuffices(p); });
    QTest::newRow("jpeg shape") << Opener([](const QString& p) { examineJpegFile(p); });
    QTest::newRow("jpeg signature") << Opener([](const QString& p) { hasJpegSignature(p); });
    QTest::newRow("jpeg rows") << Opener([](const QString& p) { JpegRowSource source(p); });
    QTest::newRow("jpeg profile") << Opener([](const QString& p) { jpegIccProfile(p); });
    QTest::newRow("png rows") << Opener([](const QString& p) { PngRowSource::open(p); });
    QTest::newRow("png profile") << Opener([](const QString& p) { pngIccProfile(p); });
    QTest::newRow("png colour") << Opener([](const QString& p) { pngColourChunks(p); });
    QTest::newRow("tiff rows") << Opener([](const QString& p) { TiffRowSource::open(p); });
    QTest::newRow("row source") << Opener([](const QString& p) { openRowSource(p); });
    QTest::newRow("whole picture") << Opener([](const QString& p) { decodePicture(p); });
    QTest::newRow("cutter") << Opener([](const QString& p) { PictureCutter().loadPicture(p); });
}

void DecodeLimitsTest::namedPipe_isRefusedByEveryOpenerWithoutWaiting()
{
    QFETCH(Opener, opener);
    SandBox box;
    const QString path = box.path("pipe.jpg");
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto done = std::async(std::launch::async, [&] {
        try {
            opener(path);
        } catch (const RuntimeError&) {
        }
    });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Opened and waiting for a writer: give it one so that the test can end.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        done.wait();
        QFAIL("the opener waited on the named pipe");
    }
}

// Another program may cut the file while it is read from its mapping: the read ends with
// the file refused, never with SIGBUS.
void DecodeLimitsTest::fileCutWhileItIsRead_isRefusedWithoutACrash_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CutReader>("reader");
    const QByteArray jpeg =
        jpegfixture::encode(jpegfixture::detailedImage(400, 400), jpegfixture::Layout::Colour444);
    QTest::newRow("jpeg shape walk, cut at its first segment")
        << jpeg << CutReader([](const QString& path, const std::function<void()>& cut) {
               bool first = true;
               const JpegShape shape =
                   examineJpegFile(path, [&](uchar, const uchar*, qint64, qint64) {
                       if (std::exchange(first, false))
                           cut();
                   });
               return shape == JpegShape::Truncated;
           });
    formatfixture::Bmp bmp; // 16 bits a pixel: decoded by the program itself
    bmp.width = 300;
    bmp.height = 100;
    bmp.bits = 16;
    bmp.pixels = QByteArray(bmp.width * bmp.height * 2, '\x3C');
    QTest::newRow("own bmp decoder, cut between its header and its pixels")
        << formatfixture::bmpFile(bmp)
        << CutReader([](const QString& path, const std::function<void()>& cut) {
               const std::unique_ptr<BmpDecoder> decoder = BmpDecoder::open(path);
               if (!decoder)
                   return false;
               cut();
               return decoder->read().isNull();
           });
}

void DecodeLimitsTest::fileCutWhileItIsRead_isRefusedWithoutACrash()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CutReader, reader);
    SandBox box;
    box.writeFile(QStringLiteral("picture"), bytes);
    const QString path = box.path(QStringLiteral("picture"));
    QVERIFY(bytes.size() > 5 * 4096);
    QVERIFY(
        reader(path, [&] { QVERIFY(::truncate(QFile::encodeName(path).constData(), 3000) == 0); }));
}

QTEST_GUILESS_MAIN(DecodeLimitsTest)
#include "tst_decodelimits.moc"
