/*
 * Cuts pictures made in memory into pieces with a manifest, using the support helper
 * cutWithManifest, and checks what joinPieces makes of them. Round trips cover grid and tile cuts,
 * overlaps, alpha, gray, changes of format and source names that are not UTF-8. Other tests cover
 * JPEG pieces encoded again, pieces marked as left out, damaged pieces and refused requests. Each
 * test works in its own SandBox folder with the pieces in "out". The failing cases compare folder
 * listings before and after the join to show that nothing was written. One test sets the stop
 * request, which lies outside the join request, and clears it around its call.
 */
#include "engine/image/picturecutter.h"
#include "engine/join/joinpieces.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/stopnow.h"
#include "engine/split/manifest.h"
#include "tests/support/cutpieces.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QBuffer>
#include <QDir>
#include <QTest>

using namespace pantilo;

// Registered so that QTest columns and QFETCH can carry the piece format.
Q_DECLARE_METATYPE(pantilo::PieceFormat)

// Pieces cut by the cutter and named by a template, with their manifest, put together again.
class JoinPiecesTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_givesTheSourcesPixels_data();
    void roundTrip_givesTheSourcesPixels();
    void jpegPieces_areEncodedAgainFromTheirPixels();
    void skippedPiece_isPaintedInItsColour_data();
    void skippedPiece_isPaintedInItsColour();
    void badPiece_isNamedAndNothingIsWritten_data();
    void badPiece_isNamedAndNothingIsWritten();
    void refusedRequest_isSaidAndNothingIsWritten_data();
    void refusedRequest_isSaidAndNothingIsWritten();
};

namespace {

// The kind passes through the data columns as an int and is cast back when used.
enum class Kind { Colour, Alpha, Gray };

// A picture whose pixels all differ, with alpha or in gray as asked.
QImage sourcePicture(QSize size, Kind kind)
{
    QImage picture = gradientImage(size.width(), size.height());
    if (kind == Kind::Gray)
        return picture.convertToFormat(QImage::Format_Grayscale8);
    if (kind == Kind::Alpha) {
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            // In ARGB32 each pixel is one 32-bit QRgb, so a scan line can be written as an array
            // of them.
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = (line[x] & 0x00ffffff) | (quint32((x * 7 + y * 3) % 256) << 24);
        }
    }
    return picture;
}

// The names in the folder, hidden ones too.
QStringList namesIn(const QString& folder)
{
    // The list is sorted and includes hidden entries, so comparing it before and after a join
    // catches any file left behind, hidden temporary ones included.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

void JoinPiecesTest::roundTrip_givesTheSourcesPixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("kind");
    // The width counts rows and the height counts columns, as they are passed to PieceGrid below.
    QTest::addColumn<QSize>("rowsColumns"); // empty: tiles
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<PieceFormat>("pieces");
    QTest::addColumn<QString>("result"); // its file name
    QTest::addColumn<QByteArray>("sourceName");
    const int colour = int(Kind::Colour);
    // Both are the empty size. The two names only say which column the row leaves unused.
    const QSize noTile;
    const QSize tiles;
    // 120 × 90 in 2 rows of 3 columns gives cells of 40 × 45.
    QTest::newRow("BMP, 2 x 3") << QSize(120, 90) << colour << QSize(2, 3) << noTile << 0
                                << PieceFormat::Bmp << "joined.bmp" << QByteArray("a.png");
    // 125 × 95 divides evenly by neither 3 nor 2. The join is compared only over the union of the
    // pieces' rectangles, so whatever the grid leaves out does not count.
    QTest::newRow("BMP, pixels left over by the grid")
        << QSize(125, 95) << colour << QSize(2, 3) << noTile << 0 << PieceFormat::Bmp
        << "joined.bmp" << QByteArray("a.png");
    // BMP pieces are joined into a PNG result here.
    QTest::newRow("BMP, rows and columns overlapping by 6")
        << QSize(120, 90) << colour << QSize(3, 2) << noTile << 6 << PieceFormat::Bmp
        << "joined.png" << QByteArray("a.png");
    // 130 × 70 in 50 × 40 tiles gives columns of 50, 50 and 30 and rows of 40 and 30.
    QTest::newRow("PNG tiles with a short last row and column")
        << QSize(130, 70) << colour << tiles << QSize(50, 40) << 0 << PieceFormat::Png
        << "joined.png" << QByteArray("a.png");
    QTest::newRow("PNG tiles overlapping by 7")
        << QSize(130, 70) << colour << tiles << QSize(50, 40) << 7 << PieceFormat::Png
        << "joined.png" << QByteArray("a.png");
    QTest::newRow("PNG tiles with alpha, overlapping")
        << QSize(130, 70) << int(Kind::Alpha) << tiles << QSize(50, 40) << 5 << PieceFormat::Png
        << "joined.png" << QByteArray("a.png");
    QTest::newRow("gray PNG tiles") << QSize(64, 64) << int(Kind::Gray) << tiles << QSize(30, 30)
                                    << 3 << PieceFormat::Png << "joined.png" << QByteArray("a.png");
    // An overlap of 50 is wider than the 10 px cells of a 30 px picture cut into 3 columns.
    QTest::newRow("overlap wider than a cell")
        << QSize(30, 10) << colour << QSize(1, 3) << noTile << 50 << PieceFormat::Png
        << "joined.png" << QByteArray("a.png");
    // The upper-case extension must still select BMP for the result.
    QTest::newRow("PNG pieces into a BMP file")
        << QSize(80, 60) << colour << tiles << QSize(32, 32) << 4 << PieceFormat::Png
        << "JOINED.BMP" << QByteArray("a.png");
    // The bytes of the source's file name are not valid UTF-8, so the name cannot pass through a
    // UTF-8 round trip unchanged.
    QTest::newRow("names that are not UTF-8")
        << QSize(80, 60) << colour << tiles << QSize(32, 32) << 4 << PieceFormat::Png
        << "joined.png" << QByteArray("caf\xe9 \xff.png");
}

// Every piece holds its manifest rectangle of the picture, and the join gives the picture
// back pixel for pixel as far as the pieces cover it.
void JoinPiecesTest::roundTrip_givesTheSourcesPixels()
{
    QFETCH(QSize, size);
    QFETCH(int, kind);
    QFETCH(QSize, rowsColumns);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(PieceFormat, pieces);
    QFETCH(QString, result);
    QFETCH(QByteArray, sourceName);
    SandBox box;
    const QImage picture = sourcePicture(size, Kind(kind));
    const QString source = writeSource(box, sourceName, picture);
    // A valid tile size chooses tiles, and otherwise rows and columns are used. The overlap
    // applies to either.
    const PieceGrid grid = (tile.isValid() ? PieceGrid::ofTileSize(tile)
                                           : PieceGrid(rowsColumns.width(), rowsColumns.height()))
                               .withOverlap(overlap);
    const QString manifestPath = cutWithManifest(box, source, grid, pieces);
    // Pixels are compared in this format. Gray stays gray, alpha counts only for PNG pieces of an
    // alpha picture, and otherwise RGB32 drops alpha.
    const QImage::Format format =
        Kind(kind) == Kind::Gray
            ? QImage::Format_Grayscale8
            : (pieces == PieceFormat::Png && Kind(kind) == Kind::Alpha ? QImage::Format_ARGB32
                                                                       : QImage::Format_RGB32);
    // Before joining, each piece is read back by its manifest file name and must hold exactly its
    // own rectangle of the picture.
    const Manifest manifest = std::get<Manifest>(readManifest(manifestPath));
    QRect covered;
    for (const ManifestPiece& piece : manifest.pieces) {
        const QImage image = decodedFile(box.path(QStringLiteral("out/")) + piece.fileName);
        QCOMPARE(image.convertToFormat(format),
                 picture.copy(piece.place.rect).convertToFormat(format));
        // The union starts as a null rectangle and grows to the area that the pieces cover.
        covered |= piece.place.rect;
    }

    // The third member, 90, is the quality, used when the result is encoded as JPEG.
    const JoinResult joined = joinPieces({manifestPath, box.path(result), 90});

    QVERIFY2(joined.joined, qPrintable(joined.message));
    // Both paths are compared in native form, so the reported source matches the file written
    // under its non-UTF-8 name.
    QCOMPARE(nativePath(joined.sourcePath), nativePath(source));
    QCOMPARE(joined.size, covered.size());
    const QImage back = decodedFile(box.path(result));
    // Only a PNG result keeps alpha or gray, so a BMP result is compared as RGB32.
    const QImage::Format resultFormat =
        result.endsWith(QLatin1String(".png")) ? format : QImage::Format_RGB32;
    QCOMPARE(back.convertToFormat(resultFormat),
             picture.copy(covered).convertToFormat(resultFormat));
}

// Each part of the result is its piece's decoded pixels; a JPEG result is close to them.
void JoinPiecesTest::jpegPieces_areEncodedAgainFromTheirPixels()
{
    SandBox box;
    // 96 × 64 in 32 × 32 tiles gives 3 × 2 pieces, all of full size, which the 32 × 32 loop below
    // relies on.
    const QString source = writeSource(box, "a.png", sourcePicture(QSize(96, 64), Kind::Colour));
    const QString manifestPath =
        cutWithManifest(box, source, PieceGrid::ofTileSize(QSize(32, 32)), PieceFormat::Jpeg);
    const Manifest manifest = std::get<Manifest>(readManifest(manifestPath));

    // A PNG result is lossless, so each of its parts must equal its JPEG piece's decoded pixels
    // exactly.
    QVERIFY(joinPieces({manifestPath, box.path("lossless.png"), 90}).joined);
    // This JPEG result is encoded again from the joined pixels at quality 100.
    QVERIFY(joinPieces({manifestPath, box.path("again.jpg"), 100}).joined);

    const QImage lossless = decodedFile(box.path("lossless.png"));
    const QImage again = decodedFile(box.path("again.jpg")).convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (const ManifestPiece& piece : manifest.pieces) {
        const QImage pixels = decodedFile(box.path("out/") + piece.fileName);
        QCOMPARE(lossless.copy(piece.place.rect), pixels.convertToFormat(lossless.format()));
        // Only the green channel is summed, taken at each piece's offset in the result.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x)
                difference += qAbs(qGreen(again.pixel(piece.place.rect.topLeft() + QPoint(x, y)))
                                   - qGreen(pixels.pixel(x, y)));
        }
    }
    // The bound is 96 × 64 × 2 = 12288, a mean of under two levels of green per pixel.
    QVERIFY2(difference < 96 * 64 * 2, qPrintable(QString::number(difference)));
}

void JoinPiecesTest::skippedPiece_isPaintedInItsColour_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QRgb>("fill");
    QTest::addColumn<QRgb>("painted"); // as the result holds it
    const QRgb teal = qRgba(0, 128, 128, 255);
    // The columns give the manifest's fill for the left-out piece and the colour that the result
    // must hold there.
    QTest::newRow("colour PNG") << int(Kind::Colour) << "joined.png" << teal << teal;
    QTest::newRow("alpha kept in PNG")
        << int(Kind::Alpha) << "joined.png" << qRgba(0, 128, 128, 0) << qRgba(0, 128, 128, 0);
    // BMP holds no alpha, so a transparent teal fill comes back as opaque teal.
    QTest::newRow("alpha left out of BMP")
        << int(Kind::Alpha) << "joined.bmp" << qRgba(0, 128, 128, 0) << teal;
    // In gray the fill must keep its level of 90.
    QTest::newRow("gray") << int(Kind::Gray) << "joined.png" << qRgb(90, 90, 90)
                          << qRgb(90, 90, 90);
}

// A piece the cut left out (blank) is painted in the colour the manifest gives it; the
// other pieces keep their pixels.
void JoinPiecesTest::skippedPiece_isPaintedInItsColour()
{
    QFETCH(int, kind);
    QFETCH(QString, result);
    QFETCH(QRgb, fill);
    QFETCH(QRgb, painted);
    SandBox box;
    // 64 × 40 is cut into 2 × 2 pieces overlapping by 3.
    const QImage picture = sourcePicture(QSize(64, 40), Kind(kind));
    const QString manifestPath = cutWithManifest(box, writeSource(box, "a.png", picture),
                                                 PieceGrid(2, 2).withOverlap(3), PieceFormat::Png);
    Manifest manifest = std::get<Manifest>(readManifest(manifestPath));
    // The second piece is the top right one. Its own part is x ≥ 32 and y < 20, as the check below
    // expects.
    ManifestPiece& skipped = manifest.pieces[1];
    QVERIFY(QFile::remove(box.path("out/") + skipped.fileName));
    // The piece is replaced by one with no file name, the same place, the flag set and the fill
    // colour. Its file is already removed, so the join must paint the part rather than read it.
    skipped = ManifestPiece{{}, skipped.place, true, fill, {}, {}};
    writeManifest(manifest, manifestPath);

    QVERIFY(joinPieces({manifestPath, box.path(result), 90}).joined);

    const QImage back = decodedFile(box.path(result)).convertToFormat(QImage::Format_ARGB32);
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    // A BMP result holds no alpha, so the expected source pixels are made opaque by OR-ing
    // 0xff000000. PNG results keep the source's alpha.
    const QRgb opaque = result.endsWith(QLatin1String(".bmp")) ? 0xff000000 : 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The 3 px by which neighbours overlap the skipped piece keeps their pixels; only the
            // skipped piece's own quarter is painted.
            const bool ownedBySkipped = x >= 32 && y < 20;
            QCOMPARE(back.pixel(x, y), ownedBySkipped ? painted : source.pixel(x, y) | opaque);
        }
    }
}

void JoinPiecesTest::badPiece_isNamedAndNothingIsWritten_data()
{
    QTest::addColumn<QString>("damage"); // done to a_0002.png, and to a_0005.png for "both"
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << "missing"
                             << "a_0002.png is missing";
    QTest::newRow("resized") << "resized"
                             << "a_0002.png is 20 × 20 px, not the 32 × 32 px the "
                                "cut made it";
    QTest::newRow("a JPEG under the piece's name")
        << "jpeg"
        << "a_0002.png is no PNG file, so no piece of this cut";
    QTest::newRow("another picture's piece")
        << "another picture's"
        << "a_0002.png holds other pixels than the cut wrote there";
    QTest::newRow("no picture") << "text"
                                << "a_0002.png is no PNG file, so no piece of this cut";
    // A folder standing where the piece's file belongs is reported as unreadable rather than
    // missing.
    QTest::newRow("a folder") << "folder"
                              << "a_0002.png cannot be read (Invalid picture)";
    // Half of the file is kept, so it still starts as a PNG and fails only when decoded.
    QTest::newRow("cut short") << "truncated"
                               << "a_0002.png cannot be decoded (Invalid picture)";
    // Both bad pieces are named, in order, joined by "; ".
    QTest::newRow("two pieces") << "both"
                                << "a_0002.png is missing; a_0005.png is missing";
}

void JoinPiecesTest::badPiece_isNamedAndNothingIsWritten()
{
    QFETCH(QString, damage);
    QFETCH(QString, why);
    SandBox box;
    const QString source = writeSource(box, "a.png", sourcePicture(QSize(96, 64), Kind::Colour));
    const QString manifestPath =
        cutWithManifest(box, source, PieceGrid::ofTileSize(QSize(32, 32)), PieceFormat::Png);
    const QString piece = box.path("out/a_0002.png");
    // For "folder" the file is removed first, so that a directory can take its name.
    if (damage == "missing" || damage == "both" || damage == "folder")
        QVERIFY(QFile::remove(piece));
    if (damage == "both")
        QVERIFY(QFile::remove(box.path("out/a_0005.png")));
    if (damage == "folder")
        QVERIFY(QDir().mkdir(piece));
    if (damage == "resized")
        QVERIFY(gradientImage(20, 20).save(piece, "PNG"));
    if (damage == "another picture's")
        QVERIFY(sourcePicture(QSize(32, 32), Kind::Gray).save(piece, "PNG"));
    if (damage == "jpeg")
        QVERIFY(gradientImage(32, 32).save(piece, "JPEG"));
    if (damage == "text")
        box.writeFile("out/a_0002.png", "not a picture");
    if (damage == "truncated") {
        QFile file(piece);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
    }
    // The listing is taken after the damage, so only what the join itself leaves behind would
    // differ.
    const QStringList before = namesIn(box.path());

    const JoinResult joined = joinPieces({manifestPath, box.path("joined.png"), 90});

    QVERIFY(!joined.joined);
    QCOMPARE(joined.message,
             QStringLiteral("Cannot join the pieces of %1: %2. Nothing was written.")
                 .arg(manifestPath, why));
    QCOMPARE(namesIn(box.path()), before);
}

void JoinPiecesTest::refusedRequest_isSaidAndNothingIsWritten_data()
{
    QTest::addColumn<QString>("manifest"); // in the box; "cut": the one of the cut
    QTest::addColumn<QString>("result");   // in the box
    QTest::addColumn<bool>("stopNow");
    QTest::addColumn<QString>("message"); // %1 the manifest's path, %2 the result's
    // The result's format comes from its name, and .tif is not among the accepted endings.
    QTest::newRow("result of no known format")
        << "cut"
        << "joined.tif" << false
        << "Cannot tell the format of %2 from its name; end it in .png, .bmp or .jpg. Nothing "
           "was written.";
    // A missing manifest gives a message that starts "Cannot read the manifest" instead of "Cannot
    // join the pieces".
    QTest::newRow("no manifest") << "gone.pieces.json"
                                 << "joined.png" << false
                                 << "Cannot read the manifest %1: No such file or directory. "
                                    "Nothing was written.";
    QTest::newRow("result in a missing folder")
        << "cut"
        << "gone/joined.png" << false
        << "Cannot join the pieces of %1: %2 cannot be written (No such file or directory). "
           "Nothing was written.";
    // A result aimed at one of the pieces would overwrite an input, so the request is refused.
    QTest::newRow("result over one of the pieces")
        << "cut"
        << "out/a_0001.png" << false
        << "Cannot join the pieces of %1: %2 is one of the pieces. Nothing was written.";
    // The stop is requested before the call, and the join must report that it was stopped.
    QTest::newRow("stop requested") << "cut"
                                    << "joined.png" << true
                                    << "Cannot join the pieces of %1: the join was stopped. "
                                       "Nothing was written.";
}

void JoinPiecesTest::refusedRequest_isSaidAndNothingIsWritten()
{
    QFETCH(QString, manifest);
    QFETCH(QString, result);
    QFETCH(bool, stopNow);
    QFETCH(QString, message);
    SandBox box;
    // 40 × 40 in 32 × 32 tiles gives four pieces, and the right and lower ones are 8 px across.
    const QString source = writeSource(box, "a.png", sourcePicture(QSize(40, 40), Kind::Colour));
    const QString cut =
        cutWithManifest(box, source, PieceGrid::ofTileSize(QSize(32, 32)), PieceFormat::Png);
    // "cut" picks the cut's own manifest. Other names are paths inside the box that need not
    // exist.
    const QString manifestPath = manifest == "cut" ? cut : box.path(manifest);
    const QStringList before = namesIn(box.path());
    // The names in "out" are compared too, so nothing new may appear beside the pieces.
    const QStringList piecesBefore = namesIn(box.path("out"));
    if (stopNow)
        requestStopNow();

    const JoinResult joined = joinPieces({manifestPath, box.path(result), 90});

    // The stop is cleared right after the call and before any check. A failing QVERIFY returns at
    // once and would otherwise leave the stop request standing for the rows that follow.
    clearStopNow();
    QVERIFY(!joined.joined);
    // The placeholders are filled by text replacement with the manifest's path and the result's
    // path.
    QCOMPARE(joined.message, message.replace("%1", manifestPath).replace("%2", box.path(result)));
    QCOMPARE(namesIn(box.path()), before);
    QCOMPARE(namesIn(box.path("out")), piecesBefore);
}

QTEST_GUILESS_MAIN(JoinPiecesTest)
#include "tst_joinpieces.moc"
