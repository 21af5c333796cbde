#include "engine/image/lossless/blockgrid.h"
#include "engine/image/lossless/losslessjpeg.h"
#include "engine/join/blockjoin.h"
#include "engine/join/joinpieces.h"
#include "engine/split/manifest.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QDir>

#include <QImageReader>
#include <QTest>
#include <algorithm>

using namespace pantilo;

using Configure = std::function<void(jpeg_compress_struct&)>;
Q_DECLARE_METATYPE(Configure)
Q_DECLARE_METATYPE(pantilo::PieceGrid)

namespace {

// The bytes of a JPEG file of a detailed picture of that size, compressed as configure says.
QByteArray jpegOf(QSize size, const Configure& configure, int quality = 85)
{
    const QImage picture = jpegfixture::detailedImage(size.width(), size.height());
    jpegfixture::Compression settings;
    settings.width = size.width();
    settings.height = size.height();
    settings.quality = quality;
    settings.configure = configure;
    std::vector<uchar> row;
    return jpegfixture::compressToMemory(settings, [&](int y) {
        jpegfixture::detail::fillRow(picture, y, jpegfixture::Layout::Colour420, row);
        return row.data();
    });
}

void sampling444(jpeg_compress_struct& info)
{
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The stored pixels of a JPEG file as libjpeg decodes them: without fancy upsampling each
// pixel depends on its own coded unit alone, so that a piece decodes to the very pixels of
// its part of the picture; with it (fancy) as viewers decode it.
QImage decoded(const QString& path, bool fancy = false)
{
    const QByteArray bytes = readAll(path);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.do_fancy_upsampling = fancy;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    QImage pixels(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

// A cut from the source's blocks into folder "out" of the box, as the split makes it: the
// pieces, their stored rectangles and the manifest with their blocks' digests.
struct BlockCut {
    QString manifestPath;
    QVector<QRect> stored;
};

BlockCut cutFromBlocks(const SandBox& box, const QString& source, const PieceGrid& grid)
{
    QDir(box.path()).mkpath(QStringLiteral("out"));
    LosslessJpeg jpeg(source);
    const BlockGrid blocks(grid, jpeg.probe().layout);
    Manifest manifest;
    manifest.sourcePath = source;
    manifest.pictureSize = jpeg.probe().layout.shownSize();
    manifest.grid = grid;
    manifest.blockAligned = true;
    BlockCut cut;
    for (qint64 index = 0; index < blocks.pieceCount(); ++index) {
        const LosslessPiece piece = blocks.piece(index);
        ManifestPiece listed;
        listed.fileName = QStringLiteral("a_%1.jpg").arg(index + 1, 4, 10, QChar(u'0'));
        listed.place.number = int(index + 1);
        listed.place.row = int(index / blocks.columns());
        listed.place.column = int(index % blocks.columns());
        listed.place.rect = piece.shown;
        jpeg.writePiece(piece, box.path(QStringLiteral("out/") + listed.fileName));
        listed.blockDigest = blockDigest(jpeg.blocks(), piece.stored);
        manifest.pieces.append(listed);
        cut.stored.append(piece.stored);
    }
    cut.manifestPath = box.path(QStringLiteral("out/a.pieces.json"));
    writeManifest(manifest, cut.manifestPath);
    return cut;
}

QString writeSource(const SandBox& box, const QByteArray& bytes)
{
    const QString path = box.path(QStringLiteral("a.jpg"));
    return writeAll(path, bytes) ? path : QString();
}

void forgetDigests(const QString& manifestPath)
{
    Manifest manifest = std::get<Manifest>(readManifest(manifestPath));
    for (ManifestPiece& piece : manifest.pieces)
        piece.blockDigest.clear();
    writeManifest(manifest, manifestPath);
}

} // namespace

// JPEG pieces cut from their source's blocks put together again from their blocks.
class BlockJoinTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_givesThePiecesPixels_data();
    void roundTrip_givesThePiecesPixels();
    void pieceNotCut_isNamedAndNothingIsWritten_data();
    void pieceNotCut_isNamedAndNothingIsWritten();
    void unlikePieceWithoutDigest_isEncodedAgainWithANote();
    void intoPng_decodesThePieces_data();
    void intoPng_decodesThePieces();
    void memory_refusesWhatDoesNotFit_data();
    void memory_refusesWhatDoesNotFit();
};

void BlockJoinTest::roundTrip_givesThePiecesPixels_data()
{
    QTest::addColumn<Configure>("configure");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<PieceGrid>("grid");
    const Configure c420 = [](jpeg_compress_struct&) {};
    const PieceGrid grid(2, 3);
    QTest::newRow("4:2:0") << c420 << 1 << grid;
    QTest::newRow("4:4:4") << Configure(sampling444) << 1 << PieceGrid(3, 2);
    QTest::newRow("4:2:0, restart markers")
        << Configure([](jpeg_compress_struct& i) { i.restart_interval = 1; }) << 1 << grid;
    QTest::newRow("4:4:4, restart markers") << Configure([](jpeg_compress_struct& i) {
        sampling444(i);
        i.restart_in_rows = 1;
    }) << 1 << grid;
    QTest::newRow("progressive, tiles with overlap")
        << Configure([](jpeg_compress_struct& i) { jpeg_simple_progression(&i); }) << 1
        << PieceGrid::ofTileSize(QSize(64, 48)).withOverlap(16);
    QTest::newRow("arithmetic coding")
        << Configure([](jpeg_compress_struct& i) { i.arith_code = TRUE; }) << 1 << grid;
    QTest::newRow("orientation 6") << c420 << 6 << grid;
    QTest::newRow("orientation 3, 4:4:4") << Configure(sampling444) << 3 << grid;
    // Turned back, a piece's own part lies at the far end of its overlapping blocks.
    QTest::newRow("tiles with overlap, orientation 8")
        << c420 << 8 << PieceGrid::ofTileSize(QSize(64, 48)).withOverlap(16);
    QTest::newRow("one piece") << c420 << 1 << PieceGrid(1, 1);
}

// The joined file decodes to the source's pixels, each piece's own among them; 203 × 157 px
// leaves partial blocks at the right and bottom.
void BlockJoinTest::roundTrip_givesThePiecesPixels()
{
    QFETCH(Configure, configure);
    QFETCH(int, orientation);
    QFETCH(PieceGrid, grid);
    SandBox box;
    QByteArray bytes = jpegOf(QSize(203, 157), configure);
    if (orientation != 1)
        bytes = jpegfixture::withOrientation(bytes, quint16(orientation));
    const QString source = writeSource(box, bytes);
    const BlockCut cut = cutFromBlocks(box, source, grid);
    const QString out = box.path(QStringLiteral("joined.jpg"));

    const JoinResult result = joinPieces(JoinRequest{cut.manifestPath, out, 90, nullptr});

    QVERIFY2(result.joined, qPrintable(result.message));
    QVERIFY(result.byBlocks);
    QVERIFY(result.note.isEmpty());
    QVERIFY(result.tagsProblem.isEmpty()); // no tagger, no tags missed
    const QImage joined = decoded(out);
    QCOMPARE(joined, decoded(source));
    QCOMPARE(decoded(out, true), decoded(source, true));
    for (qsizetype index = 0; index < cut.stored.size(); ++index) {
        const QString piece =
            box.path(QStringLiteral("out/a_%1.jpg").arg(index + 1, 4, 10, QChar(u'0')));
        QCOMPARE(decoded(piece), joined.copy(cut.stored[index]));
    }
    LosslessJpeg written(out);
    QCOMPARE(written.probe().layout.orientation, orientation);
    QCOMPARE(written.probe().progressive, LosslessJpeg(source).probe().progressive);
    QCOMPARE(written.probe().arithmetic, LosslessJpeg(source).probe().arithmetic);
    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"a.jpg", "joined.jpg"}));
}

void BlockJoinTest::pieceNotCut_isNamedAndNothingIsWritten_data()
{
    QTest::addColumn<QByteArray>("replacement"); // of a_0002.jpg; empty: removed
    QTest::addColumn<QString>("reason");
    // a_0002.jpg's: 203 × 157 px in 2 × 3 on 16 px blocks gives columns of 64, 80 and 59 px
    // and rows of 80 and 77 px.
    const QSize pieceSize(80, 80);
    QTest::newRow("missing") << QByteArray() << "a_0002.jpg is missing";
    QTest::newRow("resized") << jpegOf(QSize(48, 80), {})
                             << "a_0002.jpg is 48 × 80 px, not the 80 × 80 px the cut made it";
    QTest::newRow("encoded again, other tables")
        << jpegOf(pieceSize, {}, 40)
        << "a_0002.jpg is not the piece the cut wrote (has other quantisation tables than the "
           "first piece)";
    QTest::newRow("other pixels, same tables")
        << jpegOf(pieceSize, [](jpeg_compress_struct& i) { i.restart_interval = 2; })
        << "a_0002.jpg holds other blocks than the cut wrote there";
    QTest::newRow("other sampling")
        << jpegOf(pieceSize, sampling444)
        << "a_0002.jpg is not the piece the cut wrote (has other colours or sampling than the "
           "first piece)";
}

// A piece that is not the one the cut wrote is named, whatever the result's format, and
// nothing is written.
void BlockJoinTest::pieceNotCut_isNamedAndNothingIsWritten()
{
    QFETCH(QByteArray, replacement);
    QFETCH(QString, reason);
    SandBox box;
    const BlockCut cut =
        cutFromBlocks(box, writeSource(box, jpegOf(QSize(203, 157), {})), PieceGrid(2, 3));
    const QString piece = box.path(QStringLiteral("out/a_0002.jpg"));
    QVERIFY(QFile::remove(piece));
    if (!replacement.isEmpty())
        QVERIFY(writeAll(piece, replacement));
    const QString out = box.path(QStringLiteral("joined.jpg"));

    const JoinResult result = joinPieces(JoinRequest{cut.manifestPath, out, 90, nullptr});

    QVERIFY(!result.joined);
    QCOMPARE(result.message,
             QStringLiteral("Cannot join the pieces of %1: %2. Nothing was written.")
                 .arg(cut.manifestPath, reason));
    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.jpg"});
}

// Without the blocks' digests a piece encoded otherwise may be the cut's pixels in another
// coding: the pieces are decoded and encoded again, and the note says why.
void BlockJoinTest::unlikePieceWithoutDigest_isEncodedAgainWithANote()
{
    SandBox box;
    const BlockCut cut =
        cutFromBlocks(box, writeSource(box, jpegOf(QSize(203, 157), {})), PieceGrid(2, 3));
    forgetDigests(cut.manifestPath);
    QVERIFY(QFile::remove(box.path(QStringLiteral("out/a_0005.jpg"))));
    QVERIFY(
        writeAll(box.path(QStringLiteral("out/a_0005.jpg")), jpegOf(QSize(80, 77), sampling444)));
    const QString out = box.path(QStringLiteral("joined.jpg"));

    const JoinResult result = joinPieces(JoinRequest{cut.manifestPath, out, 90, nullptr});

    QVERIFY2(result.joined, qPrintable(result.message));
    QVERIFY(!result.byBlocks);
    QCOMPARE(result.note,
             QStringLiteral("%1: the pieces are not put together block for block (a_0005.jpg has "
                            "other colours or sampling than the first piece): they are decoded "
                            "and encoded again at quality 90")
                 .arg(cut.manifestPath));
    QCOMPARE(decoded(out).size(), QSize(203, 157));
}

void BlockJoinTest::intoPng_decodesThePieces_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("upright") << 1;
    QTest::newRow("orientation 6") << 6;
}

// Into another format the pieces cut from blocks are decoded, turned as they are shown, each
// pixel from the piece whose own part holds it.
void BlockJoinTest::intoPng_decodesThePieces()
{
    QFETCH(int, orientation);
    SandBox box;
    const QByteArray bytes = jpegOf(QSize(203, 157), {});
    const QString source = writeSource(
        box, orientation == 1 ? bytes : jpegfixture::withOrientation(bytes, quint16(orientation)));
    const BlockCut cut =
        cutFromBlocks(box, source, PieceGrid::ofTileSize(QSize(64, 64)).withOverlap(16));
    const QString out = box.path(QStringLiteral("joined.png"));

    const JoinResult result = joinPieces(JoinRequest{cut.manifestPath, out, 90, nullptr});

    QVERIFY2(result.joined, qPrintable(result.message));
    QVERIFY(!result.byBlocks);
    const QImage joined = QImage(out).convertToFormat(QImage::Format_RGB32);
    QImageReader shown(box.path(QStringLiteral("out/a_0001.jpg")));
    shown.setAutoTransform(true);
    const QImage first = shown.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(joined.size(), orientation == 1 ? QSize(203, 157) : QSize(157, 203));
    // The top left piece's own part ends where the next piece begins, 16 px before its end
    // (where a turned picture's partial block lies at the left, 45 px across).
    const Manifest manifest = std::get<Manifest>(readManifest(cut.manifestPath));
    const auto below =
        std::find_if(manifest.pieces.begin(), manifest.pieces.end(),
                     [](const ManifestPiece& piece) { return piece.place.row == 1; });
    QVERIFY(below != manifest.pieces.end());
    const QRect own(0, 0, manifest.pieces[1].place.rect.x(), below->place.rect.y());
    QCOMPARE(own.width(), orientation == 1 ? 48 : 45);
    QCOMPARE(joined.copy(own), first.copy(own));
}

void BlockJoinTest::memory_refusesWhatDoesNotFit_data()
{
    QTest::addColumn<qint64>("pictureBytes");
    QTest::addColumn<qint64>("availableBytes");
    QTest::addColumn<QString>("problem");
    constexpr qint64 MB = 1024 * 1024;
    // 96 MP in 4:2:0: 1.5 blocks of 128 bytes for each 64 px, 288 MB; one piece of 3 × 3
    // 32 MB, 1 MB for the compressor and 19 MB for the program: 340 MB, which twice as much
    // available memory admits.
    QTest::newRow("96 MP, 680 MB available") << 288 * MB << 680 * MB << "";
    QTest::newRow("96 MP, 679 MB available")
        << 288 * MB << 679 * MB
        << "putting the pieces together block for block needs 340 MB, more than the memory "
           "available allows (a .png or .bmp result needs about a row of pieces)";
}

void BlockJoinTest::memory_refusesWhatDoesNotFit()
{
    QFETCH(qint64, pictureBytes);
    QFETCH(qint64, availableBytes);
    QFETCH(QString, problem);
    const qint64 peak = blockJoinPeakBytes(pictureBytes, pictureBytes / 9);
    QCOMPARE(blockJoinMemoryProblem(peak, availableBytes), problem);
}

QTEST_GUILESS_MAIN(BlockJoinTest)
#include "tst_blockjoin.moc"
