/*
 * Drives PictureCutter twice with the same grid: one cutter loads the source from a file and holds
 * no picture, the other is handed the QImage, and both must write byte-identical piece files. Each
 * cutter gets its grid and settings first, then its picture, then writeCell once for each piece
 * index. BMP and PNG pieces are also checked against expectedPiece, which is the picture's pixels
 * on the format's background. Blank pieces are checked for being skipped under a tolerance, and
 * isBlankPicture is run directly over several QImage formats.
 */
#include "engine/image/cells/blankcheck.h"
#include "engine/image/cells/cellpadding.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/picturecutter.h"
#include "tests/support/piecegrids.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace pantilo;

// Registered so that GridEdge and PieceFormat can serve as QTest data columns.
Q_DECLARE_METATYPE(GridEdge)
Q_DECLARE_METATYPE(PieceFormat)

// Pieces of every edge, cut by the cutter from a streamed file and from a picture held
// whole: each piece holds its rectangle's pixels of the picture and the background beyond
// it; blank pieces are left unwritten when asked.
class EdgePiecesTest : public QObject {
    Q_OBJECT

private slots:
    void pieces_holdTheirPixelsAndBackground_data();
    void pieces_holdTheirPixelsAndBackground();
    void blankPieces_areNotWritten_data();
    void blankPieces_areNotWritten();
    void blankCheck_readsEveryFormat_data();
    void blankCheck_readsEveryFormat();
};

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* formatName(PieceFormat format)
{
    // Any format other than JPEG and BMP is named png.
    return format == PieceFormat::Jpeg ? "jpeg" : format == PieceFormat::Bmp ? "bmp" : "png";
}

// The piece as it should be: the picture's pixels in its part from the picture, the
// background elsewhere.
QImage expectedPiece(const QImage& picture, const QRect& piece, const QRect& pixels,
                     const QColor& background)
{
    // ARGB32, to match the written piece once that has been converted to the same format.
    QImage expected(piece.size(), QImage::Format_ARGB32);
    expected.fill(background);
    // Picture pixel (px, py) lands at (px - piece.x, py - piece.y): for a piece at (20, 10) whose
    // pixels start there, picture pixel (20, 10) lands at (0, 0).
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            expected.setPixel(pixels.x() - piece.x() + x, pixels.y() - piece.y() + y,
                              picture.pixel(pixels.x() + x, pixels.y() + y));
    return expected;
}

} // namespace

void EdgePiecesTest::pieces_holdTheirPixelsAndBackground_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<PieceFormat>("format");

    // An invalid tile size lets counts set the grid; the tile rows instead pass counts of -1 × -1
    // together with a tile size.
    const QSize noTile;
    const QSize tiles(-1, -1);
    // An invalid colour leaves the background of each format to pieceBackground.
    const QColor byFormat;
    const QColor slate(0x33, 0x66, 0x99);
    // The same eleven rows run once for each format.
    for (const PieceFormat format : {PieceFormat::Bmp, PieceFormat::Png, PieceFormat::Jpeg}) {
        const char* name = formatName(format);
        QTest::addRow("%s, drop", name)
            << QSize(3, 3) << noTile << GridEdge::Drop << 0 << 0 << 0 << byFormat << format;
        QTest::addRow("%s, spread", name)
            << QSize(3, 3) << noTile << GridEdge::Spread << 0 << 0 << 0 << byFormat << format;
        QTest::addRow("%s, keep", name)
            << QSize(3, 3) << noTile << GridEdge::Keep << 0 << 0 << 0 << byFormat << format;
        QTest::addRow("%s, centre", name)
            << QSize(3, 3) << noTile << GridEdge::Centre << 0 << 0 << 0 << byFormat << format;
        QTest::addRow("%s, pad", name)
            << QSize(3, 3) << noTile << GridEdge::Pad << 0 << 0 << 0 << byFormat << format;
        QTest::addRow("%s, pad, a row wholly beyond the picture", name)
            << QSize(1, 7) << noTile << GridEdge::Pad << 0 << 0 << 0 << slate << format;
        // 23 columns across the 23 px picture make each column one pixel wide.
        QTest::addRow("%s, columns of one pixel", name)
            << QSize(23, 2) << noTile << GridEdge::Spread << 0 << 0 << 0 << byFormat << format;
        QTest::addRow("%s, padded tiles overlapping", name)
            << tiles << QSize(10, 10) << GridEdge::Pad << 0 << 0 << 2 << slate << format;
        QTest::addRow("%s, centred tiles", name)
            << tiles << QSize(10, 5) << GridEdge::Centre << 0 << 0 << 0 << byFormat << format;
        // A 30 × 20 tile is larger than the whole 23 × 17 picture, so padding fills the rest of
        // it.
        QTest::addRow("%s, padded tile larger than the picture", name)
            << tiles << QSize(30, 20) << GridEdge::Pad << 0 << 0 << 0 << byFormat << format;
        // 5 px tiles with a 1 px margin and 2 px of spacing between tiles.
        QTest::addRow("%s, sprite sheet", name)
            << tiles << QSize(5, 5) << GridEdge::Keep << 1 << 2 << 0 << byFormat << format;
    }
}

// The streamed file's pieces are the very files the held picture gives; BMP and PNG pieces
// hold exactly their rectangle's pixels and the background.
void EdgePiecesTest::pieces_holdTheirPixelsAndBackground()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(GridEdge, edge);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(int, overlap);
    QFETCH(QColor, background);
    QFETCH(PieceFormat, format);
    SandBox box;
    const QImage picture = gradientImage(23, 17);
    QVERIFY(picture.save(box.path("source.png")));
    const PieceGrid grid =
        gridOf(counts, tile, overlap).withEdge(edge).withMarginAndSpacing(margin, spacing);
    PictureCutter streamed;
    streamed.setGrid(grid);
    streamed.setPadBackground(background);
    streamed.loadPicture(box.path("source.png"));
    // picture() staying null shows that this cutter holds no decoded picture, so its pieces come
    // from the file.
    QVERIFY(streamed.picture().isNull());
    PictureCutter held;
    held.setGrid(grid);
    held.setPadBackground(background);
    held.setPicture(picture);

    // pieceBackground turns the colour that was set, even an invalid one, into the colour expected
    // in this format's pieces.
    const QColor expectedBackground = pieceBackground(background, format);
    for (int index = 0; index < grid.pieceCount(picture.size()); ++index) {
        const QString piece = box.path(QStringLiteral("streamed%1").arg(index));
        const QString whole = box.path(QStringLiteral("whole%1").arg(index));
        QVERIFY(streamed.writeCell(index, piece, format, 90));
        QVERIFY(held.writeCell(index, whole, format, 90));
        // Streamed and held pieces must be the same bytes, JPEG included.
        QCOMPARE(fileBytes(piece), fileBytes(whole));
        const QRect rect = grid.pieceRect(index, picture.size());
        const QImage written(piece);
        QCOMPARE(written.size(), rect.size());
        // JPEG is lossy, so for it only the size and the byte equality with the held piece are
        // checked.
        if (format != PieceFormat::Jpeg)
            QCOMPARE(written.convertToFormat(QImage::Format_ARGB32),
                     expectedPiece(picture, rect, grid.pixelRect(index, picture.size()),
                                   expectedBackground));
    }
}

namespace {

// A 20 × 10 picture: its left half as given (a colour, or a colour with one pixel off), its
// right half a gradient.
QImage halves(QRgb left, QRgb odd = 0, QPoint oddAt = QPoint(-1, -1))
{
    // oddAt defaults to (-1, -1), which no pixel matches, so the whole left half takes the colour
    // left.
    QImage picture = gradientImage(20, 10).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, QPoint(x, y) == oddAt ? odd : left);
    return picture;
}

// A left half of near-white, 250 to 255, or transparent pixels of every colour.
QImage shadedHalves(bool transparent)
{
    QImage picture = halves(0);
    // x % 6 and y % 6 run from 0 to 5 across the 10 pixels, so red and blue span 250 to 255 while
    // green stays 255; transparent pixels vary in every colour but have alpha 0.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y,
                             transparent ? qRgba(x * 20, y * 20, 7, 0)
                                         : qRgb(250 + x % 6, 255, 250 + y % 6));
    return picture;
}

} // namespace

void EdgePiecesTest::blankPieces_areNotWritten_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<GridEdge>("edge");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<PieceFormat>("format");
    QTest::addColumn<QString>("written");

    const QRgb white = qRgb(255, 255, 255);
    // A 2 × 1 grid splits the 20 × 10 picture into its left and right halves; written lists yes or
    // no for each piece in index order.
    const QSize halfAndHalf(2, 1);
    for (const PieceFormat format : {PieceFormat::Bmp, PieceFormat::Png, PieceFormat::Jpeg}) {
        const char* name = formatName(format);
        QTest::addRow("%s, white half", name)
            << halves(white) << halfAndHalf << GridEdge::Drop << 0 << format << "no yes";
        // A single pixel one level off white, in blue, makes the left half be written at tolerance
        // 0.
        QTest::addRow("%s, white half but its last pixel", name)
            << halves(white, qRgb(255, 255, 254), QPoint(9, 9)) << halfAndHalf << GridEdge::Drop
            << 0 << format << "yes yes";
        QTest::addRow("%s, near white, no tolerance", name)
            << shadedHalves(false) << halfAndHalf << GridEdge::Drop << 0 << format << "yes yes";
        // The rows expect a spread of 5 levels to pass at tolerance 3 and fail at 2, which agrees
        // with the triples rows, where a spread of 2 passes at tolerance 1 and a spread of 3
        // fails.
        QTest::addRow("%s, near white, within 3", name)
            << shadedHalves(false) << halfAndHalf << GridEdge::Drop << 3 << format << "no yes";
        QTest::addRow("%s, near white, not within 2", name)
            << shadedHalves(false) << halfAndHalf << GridEdge::Drop << 2 << format << "yes yes";
        QTest::addRow("%s, transparent half", name)
            << shadedHalves(true) << halfAndHalf << GridEdge::Drop << 0 << format << "no yes";
        // On a 1 × 7 padded grid over 20 × 17 px, only the seventh row holds nothing but
        // background, so only that row is skipped.
        QTest::addRow("%s, padded row of background only", name)
            << gradientImage(20, 17) << QSize(1, 7) << GridEdge::Pad << 0 << format
            << "yes yes yes yes yes yes no";
    }
}

// Blank pieces are not written, from a streamed file and from a held picture; the others are.
void EdgePiecesTest::blankPieces_areNotWritten()
{
    QFETCH(QImage, picture);
    QFETCH(QSize, counts);
    QFETCH(GridEdge, edge);
    QFETCH(int, tolerance);
    QFETCH(PieceFormat, format);
    QFETCH(QString, written);
    SandBox box;
    QVERIFY(picture.save(box.path("source.png")));
    const PieceGrid grid = gridOf(counts, QSize(), 0).withEdge(edge);
    PictureCutter streamed;
    PictureCutter held;
    for (PictureCutter* cutter : {&streamed, &held}) {
        cutter->setGrid(grid);
        // Both cutters get the grid and the blank tolerance before their picture.
        cutter->setBlankSkip(tolerance);
    }
    streamed.loadPicture(box.path("source.png"));
    QVERIFY(streamed.picture().isNull());
    held.setPicture(picture);
    const QStringList expected = written.split(QLatin1Char(' '));
    // The row must list exactly one word for each piece.
    QCOMPARE(grid.pieceCount(picture.size()), qint64(expected.size()));
    for (int index = 0; index < expected.size(); ++index) {
        const bool wanted = expected[index] == QLatin1String("yes");
        const QString piece = box.path(QStringLiteral("streamed%1").arg(index));
        const QString whole = box.path(QStringLiteral("whole%1").arg(index));
        // writeCell returns false for a skipped piece, and no file may exist for that piece.
        QCOMPARE(streamed.writeCell(index, piece, format, 90), wanted);
        QCOMPARE(held.writeCell(index, whole, format, 90), wanted);
        QCOMPARE(QFile::exists(piece), wanted);
        QCOMPARE(QFile::exists(whole), wanted);
    }
    // source.png plus two files for each written piece; hidden files are counted too, so any
    // leftover hidden file fails the test.
    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden).size(),
             1 + 2 * written.count(QLatin1String("yes")));
}

void EdgePiecesTest::blankCheck_readsEveryFormat_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("blank");

    QImage gray(4, 3, QImage::Format_Grayscale8);
    gray.fill(QColor(90, 90, 90));
    QTest::newRow("gray, one level") << gray << 0 << true;
    QImage grayOff = gray;
    grayOff.setPixel(3, 2, qRgb(91, 91, 91));
    QTest::newRow("gray, one pixel off") << grayOff << 0 << false;
    QImage rgb(4, 3, QImage::Format_RGB32);
    rgb.fill(qRgb(10, 20, 30));
    // qRgb sets the top byte to ff, and masking it to 00 through the raw scanline changes RGB32's
    // unused byte in one pixel, which must not make the image non-blank.
    reinterpret_cast<QRgb*>(rgb.scanLine(1))[2] = qRgb(10, 20, 30) & 0x00ffffffu;
    QTest::newRow("rgb, its unused byte not read") << rgb << 0 << true;
    QImage argb(4, 3, QImage::Format_ARGB32);
    argb.fill(qRgb(200, 0, 0));
    // Two fully transparent pixels of other colours beside opaque red still count as blank.
    argb.setPixel(0, 0, qRgba(0, 0, 0, 0));
    argb.setPixel(1, 0, qRgba(9, 99, 199, 0));
    QTest::newRow("transparent pixels beside one colour") << argb << 0 << true;
    QImage halfSeen = argb;
    halfSeen.setPixel(2, 0, qRgba(200, 0, 0, 128));
    QTest::newRow("a pixel half transparent") << halfSeen << 0 << false;
    // The same pixels, premultiplied, pass at tolerance 64.
    QTest::newRow("premultiplied")
        << halfSeen.convertToFormat(QImage::Format_ARGB32_Premultiplied) << 64 << true;
    QImage indexed(4, 3, QImage::Format_Indexed8);
    // Entries 0 and 1 share a colour, so pixels with either index count as one colour; entry 2
    // differs from them by one level in blue.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(1, 2, 3), qRgb(1, 2, 4)});
    indexed.fill(0);
    indexed.setPixel(1, 1, 1);
    QTest::newRow("indexed, two entries of one colour") << indexed << 0 << true;
    indexed.setPixel(2, 2, 2);
    QTest::newRow("indexed, two colours") << indexed << 0 << false;
    QImage triples(2, 1, QImage::Format_RGB888);
    triples.setPixel(0, 0, qRgb(100, 100, 100));
    triples.setPixel(1, 0, qRgb(102, 100, 100));
    QTest::newRow("two levels apart, within 1") << triples << 1 << true;
    triples.setPixel(1, 0, qRgb(103, 100, 100));
    QTest::newRow("three levels apart, not within 1") << triples << 1 << false;
}

void EdgePiecesTest::blankCheck_readsEveryFormat()
{
    QFETCH(QImage, picture);
    QFETCH(int, tolerance);
    QFETCH(bool, blank);
    // isBlankPicture is called directly with the image and the tolerance, with no cutter involved.
    QCOMPARE(isBlankPicture(picture, tolerance), blank);
}

QTEST_GUILESS_MAIN(EdgePiecesTest)
#include "tst_edgepieces.moc"
