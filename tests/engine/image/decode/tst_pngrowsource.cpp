/*
 * Writes a translucent picture as a PNG for each alpha kind, plain and interlaced. A PictureCutter
 * that loads the file must stream it without holding the whole picture. It must still give the
 * same cells, and the same piece files in three formats, as a second cutter that is handed the
 * decoded whole picture. fileBytes and translucentPicture build the inputs, and the one test runs
 * once per data row.
 */
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/image/picturecutter.h"
#include "engine/image/piecegrid.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/pngfixtures.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace pantilo;
using pngfixture::PngKind;

namespace {

// Returns an empty array when the file cannot be opened, so two unopenable files compare equal.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Detailed colours under an alpha that takes every value, fully transparent and opaque
// included, so that colours hidden by a zero alpha show if they were lost.
QImage translucentPicture(int width, int height)
{
    // ARGB32 makes each pixel one QRgb word, which the loop below rewrites in place.
    QImage picture =
        jpegfixture::detailedImage(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // The alpha (x·7 + y·13) mod 256 changes along both axes: at (0, 0) it is 0 and at (1, 19)
        // it is 7 + 247 = 254.
        for (int x = 0; x < width; ++x)
            pixels[x] =
                qRgba(qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x]), (x * 7 + y * 13) % 256);
    }
    return picture;
}

} // namespace

Q_DECLARE_METATYPE(PngKind)

// PNG files with an alpha channel are streamed, and cut into the very pieces the whole
// picture gives.
class PngRowSourceTest : public QObject {
    Q_OBJECT

private slots:
    void alphaPng_isStreamedIntoTheWholePicturesPieces_data();
    void alphaPng_isStreamedIntoTheWholePicturesPieces();
};

void PngRowSourceTest::alphaPng_isStreamedIntoTheWholePicturesPieces_data()
{
    QTest::addColumn<PngKind>("kind");
    QTest::addColumn<bool>("interlaced");
    QTest::newRow("RGBA") << PngKind::Rgba << false;
    QTest::newRow("gray and alpha") << PngKind::GrayAlpha << false;
    QTest::newRow("RGBA, interlaced") << PngKind::Rgba << true;
    QTest::newRow("gray and alpha, interlaced") << PngKind::GrayAlpha << true;
}

void PngRowSourceTest::alphaPng_isStreamedIntoTheWholePicturesPieces()
{
    QFETCH(PngKind, kind);
    QFETCH(bool, interlaced);
    SandBox box;
    const QString path = box.path(QStringLiteral("sprites.png"));
    QVERIFY(pngfixture::writePng(path, translucentPicture(90, 150), kind,
                                 pngfixture::PngLayout{interlaced}));
    const QImage whole = decodePicture(path);
    // The whole decode keeps the alpha, so each cell is also expected in ARGB32.
    QCOMPARE(whole.format(), QImage::Format_ARGB32);

    // Three by two gives the six cells the loop below walks.
    const PieceGrid grid(3, 2);
    PictureCutter streamed;
    streamed.setGrid(grid);
    streamed.loadPicture(path);
    // A null picture shows the cutter took the streaming path instead of decoding the file whole.
    QVERIFY(streamed.picture().isNull());
    PictureCutter held;
    held.setGrid(grid);
    held.setPicture(whole);

    for (int index = 0; index < 6; ++index) {
        const QImage cell = streamed.cell(index);
        QCOMPARE(cell.format(), whole.format());
        QCOMPARE(cell, whole.copy(streamed.cellRect(index, whole.size())));
        for (const PieceFormat format : {PieceFormat::Png, PieceFormat::Jpeg, PieceFormat::Bmp}) {
            // Both pieces go to fixed names, so each format overwrites the last pair before the
            // byte comparison.
            const QString piece = box.path(QStringLiteral("streamed"));
            const QString expected = box.path(QStringLiteral("whole"));
            streamed.writeCell(index, piece, format, 85);
            held.writeCell(index, expected, format, 85);
            QVERIFY2(fileBytes(piece) == fileBytes(expected),
                     qPrintable(QStringLiteral("piece %1, format %2").arg(index).arg(int(format))));
        }
    }
}

QTEST_GUILESS_MAIN(PngRowSourceTest)
#include "tst_pngrowsource.moc"
