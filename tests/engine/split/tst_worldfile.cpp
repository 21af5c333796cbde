/*
 * Checks the world file helpers of the split engine: parsing the six-number text, writing a
 * piece's file with its origin moved to the piece's corner, turning the mapping to follow a
 * picture shown under an EXIF orientation, and finding the companion file beside a picture by its
 * extension. The numbers keep the usual world file order of x scale, y rotation, x rotation, y
 * scale and then the origin's x and y, which the tests reach as fields c and f. The last case runs
 * the whole chain on a JPEG that carries an orientation tag.
 */
#include "engine/image/decode/exiforientation.h"
#include "engine/split/worldfile.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

using namespace pantilo;

// World files: read, moved to each piece's corner, turned with the picture, found beside it.
class WorldFileTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void piece_getsItsCornerMoved_data();
    void piece_getsItsCornerMoved();
    void shownPicture_mapsEachPixelToItsStoredOne_data();
    void shownPicture_mapsEachPixelToItsStoredOne();
    void worldFileBeside_data();
    void worldFileBeside();
    void turnedJpeg_piecesGetTheShownPicturesCorners();
};

void WorldFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    // Every accepted text is written back by text() in one form: six numbers, each on its own line
    // ending in \n.
    QTest::newRow("six lines") << QByteArray("0.5\n0\n0\n-0.5\n1000.25\n2000.75\n") << true;
    // Carriage returns, empty lines, spaces around a number and a missing final line end are all
    // accepted.
    QTest::newRow("CRLF, blank lines, blanks")
        << QByteArray(" 0.5\r\n\r\n0\r\n0 \r\n-0.5\r\n1000.25\r\n2000.75") << true;
    // Exactly six numbers are needed; five or seven are refused.
    QTest::newRow("five numbers") << QByteArray("0.5\n0\n0\n-0.5\n1000.25\n") << false;
    QTest::newRow("seven numbers") << QByteArray("0.5\n0\n0\n-0.5\n1000.25\n2000.75\n1\n") << false;
    QTest::newRow("a word") << QByteArray("0.5\n0\n0\n-0.5\neast\n2000.75\n") << false;
    // inf is refused even though it parses as a double, since every value must be finite.
    QTest::newRow("not a finite number") << QByteArray("0.5\n0\n0\n-0.5\ninf\n2000.75\n") << false;
    // Only a decimal point is read, so "0,5" is refused rather than read as a half.
    QTest::newRow("a decimal comma") << QByteArray("0,5\n0\n0\n-0,5\n1000\n2000\n") << false;
}

void WorldFileTest::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    const std::optional<WorldFile> world = parseWorldFile(text);
    QCOMPARE(world.has_value(), read);
    if (read)
        QCOMPARE(world->text(), QByteArray("0.5\n0\n0\n-0.5\n1000.25\n2000.75\n"));
}

void WorldFileTest::piece_getsItsCornerMoved_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QByteArray>("piece");
    // Taking the lines in order as a, d, b, e, c, f, with x = c + a·col + b·row and y = f + d·col
    // + e·row, corner (100, 40) gives 1000 + 0.5·100 = 1050 and 2000 - 0.5·40 = 1980; the scales
    // are kept.
    QTest::newRow("unrotated map") << QByteArray("0.5\n0\n0\n-0.5\n1000\n2000\n") << QPoint(100, 40)
                                   << QByteArray("0.5\n0\n0\n-0.5\n1050\n1980\n");
    // With a = 2, d = 1, b = 1, e = -2 and corner (10, 20): 1000 + 2·10 + 1·20 = 1040 and 2000 +
    // 1·10 - 2·20 = 1970.
    QTest::newRow("rotated map") << QByteArray("2\n1\n1\n-2\n1000\n2000\n") << QPoint(10, 20)
                                 << QByteArray("2\n1\n1\n-2\n1040\n1970\n");
    QTest::newRow("first piece keeps the corner")
        << QByteArray("0.1\n0\n0\n-0.1\n500000.05\n4649999.95\n") << QPoint(0, 0)
        << QByteArray("0.1\n0\n0\n-0.1\n500000.05\n4649999.95\n");
}

void WorldFileTest::piece_getsItsCornerMoved()
{
    QFETCH(QByteArray, source);
    QFETCH(QPoint, corner);
    QFETCH(QByteArray, piece);
    SandBox box;
    const QString piecePath = box.path(QStringLiteral("map_0002.png"));

    // The piece's size does not enter the output; only the rectangle's corner moves c and f.
    writePieceWorldFile(*parseWorldFile(source), QRect(corner, QSize(10, 10)), piecePath,
                        PieceFormat::Png);

    // A PNG piece gets its world file beside it, with the same base name and the .pgw extension.
    QFile written(box.path(QStringLiteral("map_0002.pgw")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), piece);
}

void WorldFileTest::shownPicture_mapsEachPixelToItsStoredOne_data()
{
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << orientation;
}

// With a world file that gives each stored pixel its own column and row, the shown picture's
// world file must lead every shown pixel to the stored pixel the reader turned there.
void WorldFileTest::shownPicture_mapsEachPixelToItsStoredOne()
{
    QFETCH(int, orientation);
    // A 5x3 picture is not square, so turns that swap width and height are told apart from those
    // that keep them.
    const QImage stored = gradientImage(5, 3);
    const QImageIOHandler::Transformations turning = orientationTransformation(orientation);
    const QImage shown = orientedPicture(stored, turning);
    const WorldFile pixels{1, 0, 0, 1, 0, 0};
    const WorldFile world = pixels.shown(turning, stored.size());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const WorldFile corner = world.movedTo(QPoint(x, y));
            // movedTo gives the world file whose origin is shown pixel (x, y); its c and f, read
            // as a stored column and row, must name the pixel the reader placed there.
            QCOMPARE(shown.pixel(x, y), stored.pixel(int(corner.c), int(corner.f)));
        }
    }
}

void WorldFileTest::worldFileBeside_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found"); // empty: none
    QTest::newRow("first and last letters") << "map.jpg" << QStringList{"map.jgw"} << "map.jgw";
    // The case of the picture's name is kept in the name looked for.
    QTest::newRow("upper case") << "MAP.JPG" << QStringList{"MAP.JGW"} << "MAP.JGW";
    // The whole extension with w appended is also tried.
    QTest::newRow("extension and w") << "map.tif" << QStringList{"map.tifw"} << "map.tifw";
    QTest::newRow("wld") << "map.png" << QStringList{"map.wld"} << "map.wld";
    // The short form wins when both it and .wld are present.
    QTest::newRow("short form first")
        << "map.png" << QStringList{"map.wld", "map.pgw"} << "map.pgw";
    // Only the last extension is replaced, so map.v2.bmp looks for map.v2.bpw, not map.bpw.
    QTest::newRow("inner dots kept")
        << "map.v2.bmp" << QStringList{"map.bpw", "map.v2.bpw"} << "map.v2.bpw";
    // Names that only resemble the picture's do not count.
    QTest::newRow("another picture's") << "map.png" << QStringList{"map2.pgw", "ma.pgw"} << "";
    QTest::newRow("a folder of that name") << "map.png" << QStringList{"map.pgw/"} << "";
    // Without an extension no name is formed, and .wld is not tried either.
    QTest::newRow("no extension") << "map" << QStringList{"map.w", "map.wld"} << "";
}

void WorldFileTest::worldFileBeside()
{
    QFETCH(QString, picture);
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    SandBox box;
    box.fill(files << picture);
    // An empty expected name stands for nothing found, which compares equal to an empty result.
    QCOMPARE(pantilo::worldFileBeside(box.path(picture)),
             found.isEmpty() ? QString() : box.path(found));
}

// A JPEG turned by its orientation tag (a quarter clockwise) is cut as shown; its pieces'
// world files follow the shown picture.
void WorldFileTest::turnedJpeg_piecesGetTheShownPicturesCorners()
{
    SandBox box;
    const QImage stored = gradientImage(40, 20);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "JPEG"));
    // Orientation 6 makes the shown picture 20x40.
    box.writeFile(QStringLiteral("map.jpg"), jpegfixture::withOrientation(jpeg, 6));
    box.writeFile(QStringLiteral("map.jgw"), "1\n0\n0\n-1\n100\n200\n");

    // The shown size is passed, not the stored 40x20; the .jgw beside map.jpg is found by name.
    const std::optional<WorldFile> world =
        sourceWorldFile(box.path(QStringLiteral("map.jpg")), QSize(20, 40));

    QVERIFY(world);
    // Shown pixel (0, 0) is stored pixel (0, 19); one to the right is one row up there, one
    // down is one column right.
    QCOMPARE(world->text(), QByteArray("0\n1\n1\n0\n100\n181\n"));
    // Moving to shown (10, 20) gives c = 100 + 0·10 + 1·20 = 120 and f = 181 + 1·10 + 0·20 = 191.
    QCOMPARE(world->movedTo(QPoint(10, 20)).text(), QByteArray("0\n1\n1\n0\n120\n191\n"));
}

QTEST_GUILESS_MAIN(WorldFileTest)
#include "tst_worldfile.moc"
