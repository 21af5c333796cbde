#include "engine/image/decode/pngrows.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/pngfixtures.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

using namespace pantilo;

namespace {

// Writes the picture with libpng, every row under the given filter, its data spread over
// many small chunks.
bool writePng(const QString& path, const QImage& picture, bool gray, int filter)
{
    return pngfixture::writePng(path, picture,
                                gray ? pngfixture::PngKind::Gray : pngfixture::PngKind::Rgb,
                                pngfixture::PngLayout{false, filter, true});
}

// The bytes of a colour PNG of the detailed picture, side pixels square, every row under
// the Paeth filter.
QByteArray paethPngBytes(const SandBox& box, int side)
{
    const QString path = box.path("paeth.png");
    if (!writePng(path, jpegfixture::detailedImage(side, side), false, PNG_FILTER_PAETH))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Rows inflated and unfiltered from a PNG file's data are the file's pixels, under every
// filter the format has.
class PngRowsTest : public QObject {
    Q_OBJECT
private slots:
    void rows_areThePixels_data();
    void rows_areThePixels();
    void fileCutShort_endsTheRowsWithoutCrashing();
    void chunkAfterTheEnd_isNeverRead();
};

void PngRowsTest::rows_areThePixels_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("gray");
    const std::pair<const char*, int> filters[] = {
        {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
        {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"any", PNG_ALL_FILTERS}};
    for (const auto& [name, filter] : filters) {
        QTest::addRow("%s, colour", name) << filter << false;
        QTest::addRow("%s, gray", name) << filter << true;
    }
}

void PngRowsTest::rows_areThePixels()
{
    QFETCH(int, filter);
    QFETCH(bool, gray);
    SandBox box;
    const QString path = box.path("picture.png");
    QVERIFY(writePng(path, jpegfixture::detailedImage(37, 23), gray, filter));
    const QImage expected =
        QImage(path).convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    QVERIFY(!expected.isNull());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int pixelBytes = gray ? 1 : 3;
    QVERIFY(pngDataDecodes(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                           1 + 37 * pixelBytes, 23));

    PngRowReader reader;
    QVERIFY(reader.start(QFile::encodeName(path), 37, pixelBytes));
    for (int y = 0; y < 23; ++y) {
        const uchar* row = reader.nextRow();
        QVERIFY2(row, qPrintable(QString::number(y)));
        QCOMPARE(
            QByteArray(reinterpret_cast<const char*>(row), 37 * pixelBytes),
            QByteArray(reinterpret_cast<const char*>(expected.constScanLine(y)), 37 * pixelBytes));
    }
}

void PngRowsTest::fileCutShort_endsTheRowsWithoutCrashing()
{
    SandBox box;
    const QByteArray whole = paethPngBytes(box, 64);
    QVERIFY(!whole.isEmpty());
    const QByteArray half = whole.left(whole.size() / 2);
    QVERIFY(!pngDataDecodes(reinterpret_cast<const uchar*>(half.constData()), half.size(),
                            1 + 64 * 3, 64));
    box.writeFile("half.png", half);

    PngRowReader reader;
    QVERIFY(reader.start(QFile::encodeName(box.path("half.png")), 64, 3));
    int rows = 0;
    while (rows < 64 && reader.nextRow())
        ++rows;
    QVERIFY2(rows < 64, qPrintable(QString::number(rows)));
    QVERIFY(!reader.nextRow());
    PngRowReader missing;
    QVERIFY(!missing.start(QFile::encodeName(box.path("missing.png")), 64, 3));
    QVERIFY(!missing.nextRow());
}

// A stream that never finishes, then after the end chunk a data chunk claiming more bytes
// than the file holds: the check stops at the end chunk. The file sits right before memory
// that cannot be read, so a read past its end would crash.
void PngRowsTest::chunkAfterTheEnd_isNeverRead()
{
    SandBox box;
    const QByteArray whole = paethPngBytes(box, 64);
    QVERIFY(!whole.isEmpty());
    const qsizetype end = whole.indexOf("IEND") - 4;
    // The data stream cut off at its middle, the chunks rewritten around it.
    const qsizetype firstData = whole.indexOf("IDAT") - 4;
    QByteArray hostile = whole.left(firstData);
    const QByteArray part = whole.mid(firstData + 8, 40);
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray bytes;
        const quint32 length = quint32(data.size());
        for (int shift : {24, 16, 8, 0})
            bytes.append(char((length >> shift) & 0xFF));
        const QByteArray typed = QByteArray(type) + data;
        const quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
        bytes += typed;
        for (int shift : {24, 16, 8, 0})
            bytes.append(char((crc >> shift) & 0xFF));
        return bytes;
    };
    hostile +=
        chunk("IDAT", part) + whole.mid(end, 12) + QByteArray("\x7F\xFF\xFF\xF0IDAT\0\0\0\0", 12);
    QVERIFY(hostile.size() < 4096);

    const long page = ::sysconf(_SC_PAGESIZE);
    void* memory = ::mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(memory != MAP_FAILED);
    auto* bytes = static_cast<uchar*>(memory);
    QCOMPARE(::mprotect(bytes + page, size_t(page), PROT_NONE), 0);
    uchar* at = bytes + page - hostile.size();
    std::memcpy(at, hostile.constData(), size_t(hostile.size()));
    QVERIFY(!pngDataDecodes(at, hostile.size(), 1 + 64 * 3, 64));
    ::munmap(memory, size_t(2 * page));
}

QTEST_GUILESS_MAIN(PngRowsTest)
#include "tst_pngrows.moc"
