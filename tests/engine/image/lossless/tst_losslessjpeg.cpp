/*
 * Checks LosslessJpeg by building JPEG sources in memory with libjpeg, writing them into one
 * temporary folder, cutting them into piece files and decoding the pieces back. Each test makes a
 * source with makeSource and opens it. It then asks probe() for the layout, builds a BlockGrid
 * from a PieceGrid and that layout, and calls cut with a callback that names each piece's file by
 * its index. decode reads bytes back through libjpeg so that pieces can be compared pixel for
 * pixel with rectangles of the source. A stop request raised during one test is cleared after it
 * in cleanup.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/lossless/losslessjpeg.h"
#include "engine/platform/stopnow.h"
#include "tests/support/errornumbers.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/smallfilesystem.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pantilo;

namespace {

// What a test source is made of: its colour space and how libjpeg writes it.
struct SourceKind {
    // Colour space of the rows handed to libjpeg: JCS_GRAYSCALE gives one byte per pixel, JCS_CMYK
    // four, and anything else three, as makeSource counts them.
    J_COLOR_SPACE input = JCS_RGB;
    // Runs on the compressor's settings before compression; an empty one leaves the defaults,
    // which the test rows treat as 4:2:0 for RGB input.
    std::function<void(jpeg_compress_struct&)> configure;
};

void progressive(jpeg_compress_struct& info)
{
    // Switches to a multi-scan progressive script, so the source's coefficients arrive over
    // several scans.
    jpeg_simple_progression(&info);
}

// Sets only the first component's factors while the chroma components keep 1, so (1, 1) gives
// 4:4:4, (2, 1) gives 4:2:2 and (1, 2) gives 4:4:0.
void sampling(jpeg_compress_struct& info, int h, int v)
{
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
}

// Encodes a detailed test picture of the given size one scanline per callback, with the given ICC
// profile; kind supplies the colour space and the writer settings.
QByteArray makeSource(QSize size, const SourceKind& kind, const QByteArray& profile)
{
    const QImage picture = jpegfixture::detailedImage(size.width(), size.height());
    jpegfixture::Compression settings;
    settings.width = size.width();
    settings.height = size.height();
    settings.space = kind.input;
    settings.configure = kind.configure;
    settings.iccProfile = profile;
    const int components = kind.input == JCS_GRAYSCALE ? 1 : kind.input == JCS_CMYK ? 4 : 3;
    // One row buffer serves every scanline: the callback refills it and returns the same data
    // pointer each time.
    std::vector<uchar> row(size_t(size.width()) * components);
    return jpegfixture::compressToMemory(settings, [&](int y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // The fourth byte is used only as K for CMYK input and is 255 - (x + y) % 200, so it
            // stays between 56 and 255: it is 255 at (0, 0), 56 at x + y = 199, and 255 again at x
            // + y = 200.
            const uchar channels[] = {uchar(qRed(pixel)), uchar(qGreen(pixel)), uchar(qBlue(pixel)),
                                      uchar(255 - (x + y) % 200)};
            if (components == 1)
                row[size_t(x)] = uchar(qGray(pixel));
            else
                std::memcpy(row.data() + size_t(x) * components, channels, size_t(components));
        }
        return row.data();
    });
}

// A JPEG file's pixels as libjpeg decodes them without fancy upsampling, which keeps every
// pixel within its own coded unit: gray, RGB, or CMYK bytes in an RGBA image. With fancy
// upsampling (fancy true) as viewers decode it.
struct Decoded {
    QImage pixels;
    bool adobe = false;
    bool jfif = false;
    QByteArray profile;
};

Decoded decode(const QByteArray& bytes, bool fancy = false)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    // ICC profiles sit in APP2 markers; saving those markers before jpeg_read_header is what lets
    // jpeg_read_icc_profile find them afterwards.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    Decoded result;
    result.adobe = info.saw_Adobe_marker;
    result.jfif = info.saw_JFIF_marker;
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&info, &profile, &length))
        result.profile = QByteArray(reinterpret_cast<char*>(profile), int(length));
    // libjpeg allocates the joined profile with malloc, hence std::free; when no profile is found
    // the pointer stays null and freeing it does nothing.
    std::free(profile);
    // With fancy upsampling, chroma samples from beyond a piece's edge would blend into its border
    // pixels; the default of false keeps the exact comparisons possible.
    info.do_fancy_upsampling = fancy;
    // YCCK is converted back to CMYK, so both four-component kinds compare as the same raw bytes.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    // Each image format has as many bytes per pixel as the output has components (1, 3 or 4), so
    // libjpeg can write scanlines straight into the QImage rows; CMYK bytes land unchanged in the
    // RGBA channels.
    result.pixels = QImage(int(info.output_width), int(info.output_height),
                           info.num_components == 1 ? QImage::Format_Grayscale8
                           : cmyk                   ? QImage::Format_RGBA8888
                                                    : QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = result.pixels.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return result;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Numbers pieces from 1 with four zero-padded digits: index 0 gives piece_0001.jpg and index 11
// gives piece_0012.jpg.
QString piecePath(const QString& folder, qint64 index)
{
    return QDir(folder).filePath(QStringLiteral("piece_%1.jpg").arg(index + 1, 4, 10, QChar(u'0')));
}

} // namespace

// Registers SourceKind with Qt's meta-type system so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(SourceKind)

class LosslessJpegTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_folder.isValid()); }
    // Clears any stop request left by stopRequest, which would otherwise stop the next test's cut.
    void cleanup() { clearStopNow(); }
    void piecesHoldTheSourcePixels_data();
    void piecesHoldTheSourcePixels();
    void probe_data();
    void probe();
    void agreesWithJpegtran();
    void pieceSizesSumToTheSource_data();
    void pieceSizesSumToTheSource();
    void brokenSourceLeavesNoPiece_data();
    void brokenSourceLeavesNoPiece();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void pieceOffBlockLinesRefused_data();
    void pieceOffBlockLinesRefused();
    void stopRequest_data();
    void stopRequest();
    void memoryGuard_data();
    void memoryGuard();

private:
    // Writes the source as source.jpg in the shared folder, replacing the previous test's file; if
    // the write fails it returns an empty path.
    QString writeSource(const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(QStringLiteral("source.jpg"));
        return jpegfixture::write(path, bytes) ? path : QString();
    }

    // Lives as long as the test object, so piece files from earlier tests stay in it; tests that
    // count files use a QTemporaryDir of their own.
    QTemporaryDir m_folder;
};

void LosslessJpegTest::piecesHoldTheSourcePixels_data()
{
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("counts"); // columns × rows; invalid for tiles of 40 px, overlap 20

    const auto with = [](J_COLOR_SPACE input,
                         std::function<void(jpeg_compress_struct&)> configure) {
        return SourceKind{input, std::move(configure)};
    };
    const SourceKind c420 = with(JCS_RGB, {});
    const SourceKind c444 = with(JCS_RGB, [](jpeg_compress_struct& i) { sampling(i, 1, 1); });
    const SourceKind c422 = with(JCS_RGB, [](jpeg_compress_struct& i) { sampling(i, 2, 1); });
    const SourceKind c440 = with(JCS_RGB, [](jpeg_compress_struct& i) { sampling(i, 1, 2); });
    // 203 × 157 px is not a whole number of 8 or 16 px blocks in either direction, so the last
    // column and row of pieces hold partial blocks.
    const QSize odd(203, 157);
    const QSize grid(4, 3);
    QTest::newRow("4:4:4") << c444 << odd << 1 << grid;
    QTest::newRow("4:2:0, sides not whole blocks") << c420 << odd << 1 << grid;
    QTest::newRow("4:2:2") << c422 << odd << 1 << grid;
    QTest::newRow("4:4:0") << c440 << odd << 1 << grid;
    QTest::newRow("gray") << with(JCS_GRAYSCALE, {}) << odd << 1 << grid;
    QTest::newRow("CMYK") << with(JCS_CMYK, {}) << odd << 1 << grid;
    // The CMYK rows are stored as YCCK, which decode turns back into CMYK.
    QTest::newRow("YCCK") << with(JCS_CMYK, [](jpeg_compress_struct& i) {
        jpeg_set_colorspace(&i, JCS_YCCK);
    }) << odd << 1 << grid;
    QTest::newRow("RGB stored as RGB")
        << with(JCS_RGB, [](jpeg_compress_struct& i) { jpeg_set_colorspace(&i, JCS_RGB); }) << odd
        << 1 << grid;
    QTest::newRow("progressive") << with(JCS_RGB, progressive) << odd << 1 << grid;
    QTest::newRow("arithmetic coding")
        << with(JCS_RGB, [](jpeg_compress_struct& i) { i.arith_code = TRUE; }) << odd << 1 << grid;
    // Puts a restart marker every 3 MCUs, so the scan is split into restart intervals.
    QTest::newRow("restart markers")
        << with(JCS_RGB, [](jpeg_compress_struct& i) { i.restart_interval = 3; }) << odd << 1
        << grid;
    QTest::newRow("orientation 6, 4:2:2") << c422 << odd << 6 << grid;
    QTest::newRow("orientation 8, 4:2:0") << c420 << odd << 8 << grid;
    QTest::newRow("orientation 3, 4:4:0") << c440 << odd << 3 << grid;
    // An invalid counts selects 40 px tiles overlapping by 20, so neighbouring pieces share
    // pixels.
    QTest::newRow("tiles with overlap, orientation 6") << c420 << odd << 6 << QSize();
}

// Each piece decodes to the very pixels of its stored rectangle of the source, and turned by
// the source's orientation to those of its shown rectangle; it carries the colour profile and
// the header of the source's colour space.
void LosslessJpegTest::piecesHoldTheSourcePixels()
{
    QFETCH(SourceKind, kind);
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QFETCH(QSize, counts);

    // A 70000-byte profile is more than one APP2 marker can hold, because a marker's length field
    // is 16 bits, so the profile spans several markers that each piece must rejoin.
    const QByteArray profile = jpegfixture::fakeIccProfile(70000, "RGB ");
    QByteArray bytes = makeSource(size, kind, profile);
    if (orientation != 1)
        bytes = jpegfixture::withOrientation(bytes, quint16(orientation));
    LosslessJpeg source(writeSource(bytes));
    QCOMPARE(source.probe().layout.orientation, orientation);
    // counts.height() is passed first, as the rows, and counts.width() second, as the columns.
    const PieceGrid grid = counts.isValid() ? PieceGrid(counts.height(), counts.width())
                                            : PieceGrid::ofTileSize({40, 40}).withOverlap(20);
    const BlockGrid blocks(grid, source.probe().layout);
    QVector<QString> paths;
    // paths grows in the order the callback is asked, and the lookups below take paths[index] as
    // piece index's file, so they expect the asks to come in index order starting at 0.
    source.cut(blocks, [&](qint64 index) {
        paths.append(piecePath(m_folder.path(), index));
        return paths.last();
    });
    QCOMPARE(paths.size(), blocks.pieceCount());

    const Decoded whole = decode(bytes);
    const auto turning = orientationTransformation(orientation);
    const QImage shown = orientedPicture(whole.pixels, turning);
    for (qint64 index = 0; index < blocks.pieceCount(); ++index) {
        const LosslessPiece piece = blocks.piece(index);
        const Decoded decoded = decode(readAll(paths[int(index)]));
        QCOMPARE(decoded.pixels, whole.pixels.copy(piece.stored));
        // Turning a piece by the source's orientation must give that piece's shown rectangle of
        // the turned whole; stored and shown rectangles differ for any orientation other than 1.
        QCOMPARE(orientedPicture(decoded.pixels, turning), shown.copy(piece.shown));
        QCOMPARE(decoded.profile, profile);
        QCOMPARE(decoded.adobe, whole.adobe);
        QCOMPARE(decoded.jfif, whole.jfif);
    }
}

void LosslessJpegTest::probe_data()
{
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QSize>("blockSize");
    QTest::addColumn<qint64>("coefficientBytes");

    // 100 × 60 px: 13 × 8 blocks of 8 px, 7 × 4 of 16 px; each block 128 bytes, counted in
    // whole coded units.
    QTest::newRow("4:2:0") << SourceKind{} << QSize(16, 16) << qint64((14 * 8 + 2 * 7 * 4) * 128);
    // 4:4:4 needs 13 × 8 blocks for each of three components: 312 blocks, 39936 bytes.
    QTest::newRow("4:4:4") << SourceKind{JCS_RGB,
                                         [](jpeg_compress_struct& i) { sampling(i, 1, 1); }}
                           << QSize(8, 8) << qint64(3 * 13 * 8 * 128);
    // For 4:2:2 there are 7 × 8 MCUs of 16 × 8 px: 14 × 8 luma blocks and 7 × 8 blocks for each
    // chroma component, 224 blocks or 28672 bytes.
    QTest::newRow("4:2:2") << SourceKind{JCS_RGB,
                                         [](jpeg_compress_struct& i) { sampling(i, 2, 1); }}
                           << QSize(16, 8) << qint64((14 * 8 + 2 * 7 * 8) * 128);
    // Gray has one component of 13 × 8 blocks: 104 blocks, 13312 bytes.
    QTest::newRow("gray") << SourceKind{JCS_GRAYSCALE, {}} << QSize(8, 8) << qint64(13 * 8 * 128);
}

void LosslessJpegTest::probe()
{
    QFETCH(SourceKind, kind);
    QFETCH(QSize, blockSize);
    QFETCH(qint64, coefficientBytes);

    // Orientation 6 swaps the sides, so the shown size is 60 × 100 while storedSize stays 100 ×
    // 60.
    const QByteArray bytes = jpegfixture::withOrientation(makeSource({100, 60}, kind, {}), 6);
    const LosslessJpeg source(writeSource(bytes));
    QCOMPARE(source.probe().layout.storedSize, QSize(100, 60));
    QCOMPARE(source.probe().layout.shownSize(), QSize(60, 100));
    QCOMPARE(source.probe().layout.blockSize, blockSize);
    QCOMPARE(source.probe().coefficientBytes, coefficientBytes);
}

// The reference tool's crop of each piece's rectangle decodes, as viewers decode it, to the
// very pixels of the piece.
void LosslessJpegTest::agreesWithJpegtran()
{
    const QByteArray bytes = makeSource({203, 157}, SourceKind{}, {});
    const QString path = writeSource(bytes);
    LosslessJpeg source(path);
    const BlockGrid blocks(PieceGrid(2, 3), source.probe().layout);
    source.cut(blocks, [&](qint64 index) { return piecePath(m_folder.path(), index); });
    for (qint64 index = 0; index < blocks.pieceCount(); ++index) {
        const QRect stored = blocks.piece(index).stored;
        QProcess jpegtran;
        // jpegtran -crop WxH+X+Y, given each piece's stored rectangle, writes the crop to standard
        // output; -copy none drops the markers, so only the pixels are compared.
        jpegtran.start(QStringLiteral("jpegtran"),
                       {QStringLiteral("-copy"), QStringLiteral("none"), QStringLiteral("-crop"),
                        QStringLiteral("%1x%2+%3+%4")
                            .arg(stored.width())
                            .arg(stored.height())
                            .arg(stored.x())
                            .arg(stored.y()),
                        path});
        // Fails when jpegtran is not installed, or when it runs past waitForFinished's default
        // timeout of 30 s.
        QVERIFY2(jpegtran.waitForFinished(), "jpegtran (libjpeg-turbo-progs) did not run");
        QCOMPARE(jpegtran.exitCode(), 0);
        const QByteArray reference = jpegtran.readAllStandardOutput();
        // Both sides are decoded with fancy upsampling, as viewers show them, so the piece's edges
        // must blend the same way in both.
        QCOMPARE(decode(readAll(piecePath(m_folder.path(), index)), true).pixels,
                 decode(reference, true).pixels);
    }
}

void LosslessJpegTest::pieceSizesSumToTheSource_data()
{
    QTest::addColumn<SourceKind>("kind");

    QTest::newRow("standard Huffman tables") << SourceKind{};
    QTest::newRow("tables made for the source")
        << SourceKind{JCS_RGB, [](jpeg_compress_struct& i) { i.optimize_coding = TRUE; }};
    QTest::newRow("progressive") << SourceKind{JCS_RGB, progressive};
}

// Pieces coded as their source is take about their share of its bytes.
void LosslessJpegTest::pieceSizesSumToTheSource()
{
    QFETCH(SourceKind, kind);

    // Cutting 1024 × 768 px into 4 × 4 gives 16 pieces of 256 × 192 px, whole blocks in every
    // sampling.
    const QByteArray bytes = makeSource({1024, 768}, kind, {});
    LosslessJpeg source(writeSource(bytes));
    const BlockGrid blocks(PieceGrid(4, 4), source.probe().layout);
    qint64 sum = 0;
    source.cut(blocks, [&](qint64 index) { return piecePath(m_folder.path(), index); });
    for (qint64 index = 0; index < blocks.pieceCount(); ++index)
        sum += QFileInfo(piecePath(m_folder.path(), index)).size();
    // The pieces together must stay within 3% of the source: for a 300000-byte source, the sum
    // must lie between 291000 and 309000 bytes.
    const double ratio = double(sum) / double(bytes.size());
    QVERIFY2(ratio > 0.97 && ratio < 1.03, qPrintable(QString::number(ratio)));
}

void LosslessJpegTest::brokenSourceLeavesNoPiece_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");

    const QByteArray whole = makeSource({203, 157}, SourceKind{}, {});
    // Two thirds of the file ends inside the entropy-coded scan.
    QTest::newRow("cut in its scan") << whole.left(whole.size() * 2 / 3) << int(InvalidPicture);
    // Drops the final two bytes, which are the EOI marker.
    QTest::newRow("no end marker") << whole.chopped(2) << int(InvalidPicture);
    // Keeps everything before the first FF DA start-of-scan marker, so no scan data follows the
    // header.
    QTest::newRow("header only") << whole.left(whole.indexOf("\xFF\xDA")) << int(InvalidPicture);
    // The eight-byte PNG signature, so the file is not a JPEG at all.
    QTest::newRow("no JPEG") << QByteArray("\x89PNG\r\n\x1A\n", 8) << int(InvalidPicture);
    QTest::newRow("missing") << QByteArray() << int(FileNotFound);
}

void LosslessJpegTest::brokenSourceLeavesNoPiece()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);

    // isNull picks out the missing row, which points at none.jpg, a file no test writes.
    const QString path =
        bytes.isNull() ? m_folder.filePath(QStringLiteral("none.jpg")) : writeSource(bytes);
    QTemporaryDir output;
    // Opening, probing and cutting all run inside the lambda, so the error may come from any of
    // them; its number must match the row's.
    QCOMPARE(errorNumberOf([&] {
                 LosslessJpeg source(path);
                 source.cut(BlockGrid(PieceGrid(2, 2), source.probe().layout),
                            [&](qint64 index) { return piecePath(output.path(), index); });
             }),
             error);
    // The output folder is fresh, so any piece written before the error would show up here.
    QVERIFY(QDir(output.path()).isEmpty());
}

void LosslessJpegTest::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("diskSize"); // empty: no such folder
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message");

    QTest::newRow("no such folder")
        << QByteArray() << false << QStringLiteral("Cannot save the image. GDI+ Error:10");
    QTest::newRow("disk full") << QByteArray("16k") << false
                               << QStringLiteral("Cannot save the image. GDI+ Error:7");
    QTest::newRow("read-only file system")
        << QByteArray("1m") << true << QStringLiteral("Cannot save the image. GDI+ Error:7");
}

// Run as root as well: a full or read-only file system refuses root too.
void LosslessJpegTest::failedWriteLeavesNothing()
{
    QFETCH(QByteArray, diskSize);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);

    std::unique_ptr<SmallFileSystem> disk;
    // Nothing creates missing/folder, so without a mounted disk the cut writes into a folder that
    // does not exist.
    QString folder = m_folder.filePath(QStringLiteral("missing/folder"));
    if (!diskSize.isEmpty()) {
        disk = std::make_unique<SmallFileSystem>(diskSize);
        QVERIFY2(disk->isMounted(), "mounting a tmpfs needs root");
        // makeReadOnly is called only for the read-only row.
        QVERIFY(!readOnly || disk->makeReadOnly());
        folder = disk->path();
    }
    LosslessJpeg source(writeSource(makeSource({512, 256}, SourceKind{}, {})));
    try {
        source.cut(BlockGrid(PieceGrid(1, 1), source.probe().layout),
                   [&](qint64 index) { return piecePath(folder, index); });
        // Reached only if cut returns without throwing.
        QFAIL("the piece was written");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidCall));
        QCOMPARE(error.description(), message);
    }
    // Only the mounted file system is checked for leftovers.
    if (disk)
        QVERIFY(QDir(folder).isEmpty());
}

void LosslessJpegTest::pieceOffBlockLinesRefused_data()
{
    QTest::addColumn<QRect>("stored");

    // The default 4:2:0 source has 16 px MCUs, so x = 8 lies inside the first column of blocks.
    QTest::newRow("left off a block line") << QRect(8, 0, 16, 16);
    // y = 4 lies inside the first row of blocks.
    QTest::newRow("top off a block line") << QRect(0, 4, 16, 16);
    // 192 + 32 = 224, which reaches past the 203 px width.
    QTest::newRow("beyond the picture") << QRect(192, 144, 32, 32);
    QTest::newRow("empty") << QRect(0, 0, 0, 16);
}

void LosslessJpegTest::pieceOffBlockLinesRefused()
{
    QFETCH(QRect, stored);

    LosslessJpeg source(writeSource(makeSource({203, 157}, SourceKind{}, {})));
    QTemporaryDir output;
    try {
        // writePiece is called directly, with the same rectangle given as both stored and shown.
        source.writePiece({stored, stored}, piecePath(output.path(), 0));
        QFAIL("the piece was written");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.description(), QStringLiteral("Cannot save the image. GDI+ Error:2"));
    }
    QVERIFY(QDir(output.path()).isEmpty());
}

void LosslessJpegTest::stopRequest_data()
{
    QTest::addColumn<bool>("layered");
    QTest::addColumn<int>("piecesBeforeStop"); // -1: asked before the blocks are read

    QTest::newRow("before reading, baseline") << false << -1;
    QTest::newRow("before reading, progressive") << true << -1;
    QTest::newRow("after the first piece") << false << 1;
}

void LosslessJpegTest::stopRequest()
{
    QFETCH(bool, layered);
    QFETCH(int, piecesBeforeStop);

    SourceKind kind;
    if (layered)
        kind.configure = progressive;
    LosslessJpeg source(writeSource(makeSource({203, 157}, kind, {})));
    if (piecesBeforeStop < 0)
        requestStopNow();
    int asked = 0;
    QTemporaryDir output;
    QVERIFY_THROWS_EXCEPTION(
        DecodingStopped,
        source.cut(BlockGrid(PieceGrid(2, 2), source.probe().layout), [&](qint64 index) {
            // Asks for a stop while handing out the first piece's path: the test expects that
            // piece to be written and no further path to be asked for.
            if (++asked == piecesBeforeStop)
                requestStopNow();
            return piecePath(output.path(), index);
        }));
    // qMax maps -1 to 0, so a stop asked before reading expects no callback and no file.
    QCOMPARE(asked, qMax(0, piecesBeforeStop));
    QCOMPARE(QDir(output.path()).entryList(QDir::Files).size(), qMax(0, piecesBeforeStop));
}

void LosslessJpegTest::memoryGuard_data()
{
    QTest::addColumn<qint64>("peak");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("error");

    const qint64 megabyte = 1024 * 1024;
    // Exactly half of the available memory is still allowed; an error of 0 means no refusal is
    // expected.
    QTest::newRow("half of what is there") << 500 * megabyte << 1000 * megabyte << 0;
    // One megabyte over half is refused as OutOfMemory.
    QTest::newRow("more than half") << 501 * megabyte << 1000 * megabyte << int(OutOfMemory);
}

void LosslessJpegTest::memoryGuard()
{
    QFETCH(qint64, peak);
    QFETCH(qint64, available);
    QFETCH(int, error);

    try {
        guardLosslessPeak(peak, available);
        // Reached only when nothing is thrown, and passes only for rows that expect no error.
        QCOMPARE(0, error);
    } catch (const RuntimeError& refusal) {
        QCOMPARE(refusal.number(), error);
        QVERIFY(refusal.description().contains(QStringLiteral("Without Lossless JPG")));
        // The message must name the peak in whole megabytes, which is 501 for the refused row.
        QVERIFY(refusal.description().contains(QString::number(peak / (1024 * 1024))));
    }
}

// Runs the tests without a GUI application object; the .moc include supplies the Q_OBJECT code for
// this file's class.
QTEST_GUILESS_MAIN(LosslessJpegTest)
#include "tst_losslessjpeg.moc"
