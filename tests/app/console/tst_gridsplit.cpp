/*
 * Runs the pantilo program in a SandBox folder to check how --split cuts one picture into a grid:
 * piece sizes and positions for each edge mode, the padding colour, sprite-sheet margins and
 * spacing, skipped blank pieces, the notes printed before a picture's progress line, exact-size
 * slides, and which tags the pieces keep. Each test saves a picture whose pixels differ from one
 * another, runs the program, and reads back the files under out/ in name order. Most runs go
 * through splitArguments, which asks for PNG pieces without metadata. The tag tests build their
 * own arguments and call exiftool and heif-enc as separate processes, waiting up to a minute for
 * each.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace {

// A picture whose every pixel differs from its neighbours, so that where a piece was cut
// from shows in its first pixel.
QImage distinctPixels(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // Red grows by 2 per column and green by 4 per row, so pixel (9, 5) is qRgb(18, 20, 100), the
    // value paddedPieces_takeTheBackground expects. Within the 100 × 50 px sheet both channels
    // stay below 256 (at most 198 and 196), so no two pixels are alike.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 4, 100));
    return picture;
}

// The pieces written to folder, "WxH" each in the order of their names.
QStringList pieceSizes(const QString& folder)
{
    QStringList sizes;
    // With four-digit numbers, name order is the row-by-row order in which the grid numbers its
    // pieces, and the expected lists in the data tables follow that order.
    for (const QString& name : fileNames(folder)) {
        // A piece that fails to load is a null image and shows as "0x0", so it fails the
        // comparison instead of being passed over.
        const QImage piece(folder + u'/' + name);
        sizes << QStringLiteral("%1x%2").arg(piece.width()).arg(piece.height());
    }
    return sizes;
}

// Every run built here writes PNG pieces without metadata into out/ from pic.png, with the grid
// options placed between the fixed ones and the file name.
QStringList splitArguments(const QStringList& gridArguments)
{
    return QStringList{QStringLiteral("--split"),       QStringLiteral("-f"), QStringLiteral("png"),
                       QStringLiteral("--no-metadata"), QStringLiteral("-o"), QStringLiteral("out")}
           + gridArguments + QStringList{QStringLiteral("pic.png")};
}

} // namespace

// The grid's shape through the real program: edges, sprite sheets, blank pieces, the notes
// about what a grid leaves out, and slides of an exact size.
class GridSplitTest : public QObject {
    Q_OBJECT
private slots:
    void edges_givePiecesOfTheirSizes_data();
    void edges_givePiecesOfTheirSizes();
    void paddedPieces_takeTheBackground();
    void spriteSheet_marginAndSpacingPlaceEverySprite();
    void blankPieces_areSkippedTheirNumbersUnused_data();
    void blankPieces_areSkippedTheirNumbersUnused();
    void droppedPixelsAndLargeOverlaps_areSaidBeforeThePieces_data();
    void droppedPixelsAndLargeOverlaps_areSaidBeforeThePieces();
    void slides_haveTheirExactSizeAndTags();
    void phonePicture_isCutAsShownWithItsTags();
    void noLocation_keepsEveryOtherTag_data();
    void noLocation_keepsEveryOtherTag();
    void badValues_areUsageErrors_data();
    void badValues_areUsageErrors();
};

// The firstPieceAt column names the picture pixel that must reappear at (0, 0) of pic_0001.png.
void GridSplitTest::edges_givePiecesOfTheirSizes_data()
{
    QTest::addColumn<QStringList>("gridArguments");
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<QPoint>("firstPieceAt"); // in the 10 × 6 px picture

    // In the 10 × 6 px picture a 2 × 3 grid has 3 × 3 px cells (10 / 3 = 3 with 1 px over, 6 / 2 =
    // 3), so drop and centre both give six equal pieces. Centring puts half of the 1 px, rounded
    // down to 0, before the first column, so the first piece still starts at (0, 0).
    const QStringList sixOf3x3{"3x3", "3x3", "3x3", "3x3", "3x3", "3x3"};
    QTest::newRow("rows x columns, drop by default")
        << QStringList{"-r", "2", "-c", "3"} << sixOf3x3 << QPoint(0, 0);
    // spread gives the leftover pixel to the middle column and keep gives it to the last one. pad
    // widens every cell to 4 px, not only the edge ones.
    QTest::newRow("rows x columns, spread")
        << QStringList{"-r", "2", "-c", "3", "--edge", "spread"}
        << QStringList{"3x3", "4x3", "3x3", "3x3", "4x3", "3x3"} << QPoint(0, 0);
    QTest::newRow("rows x columns, keep")
        << QStringList{"-r", "2", "-c", "3", "--edge", "keep"}
        << QStringList{"3x3", "3x3", "4x3", "3x3", "3x3", "4x3"} << QPoint(0, 0);
    QTest::newRow("rows x columns, pad")
        << QStringList{"-r", "2", "-c", "3", "--edge", "pad"}
        << QStringList{"4x3", "4x3", "4x3", "4x3", "4x3", "4x3"} << QPoint(0, 0);
    QTest::newRow("rows x columns, centre")
        << QStringList{"-r", "2", "-c", "3", "--edge", "centre"} << sixOf3x3 << QPoint(0, 0);
    // With 4 × 4 px pieces the picture holds 2 full columns with 2 px over, and 1 full row with 2
    // px over. keep turns those strips into smaller pieces: two 4 × 4, then 2 × 4, then the bottom
    // row 4 × 2, 4 × 2, 2 × 2.
    QTest::newRow("piece size, keep by default")
        << QStringList{"-t", "4x4"} << QStringList{"4x4", "4x4", "2x4", "4x2", "4x2", "2x2"}
        << QPoint(0, 0);
    // drop keeps only the two full pieces, while pad fills out all six to 4 × 4.
    QTest::newRow("piece size, drop")
        << QStringList{"-t", "4x4", "--edge", "drop"} << QStringList{"4x4", "4x4"} << QPoint(0, 0);
    QTest::newRow("piece size, pad")
        << QStringList{"-t", "4x4", "--edge", "pad"}
        << QStringList{"4x4", "4x4", "4x4", "4x4", "4x4", "4x4"} << QPoint(0, 0);
    // The edge value is accepted in capitals and in the American spelling. Centring 2 px left over
    // each way starts the grid 1 px in, so the first piece begins at (1, 1).
    QTest::newRow("piece size, centre") << QStringList{"-t", "4x4", "--edge", "CENTER"}
                                        << QStringList{"4x4", "4x4"} << QPoint(1, 1);
}

void GridSplitTest::edges_givePiecesOfTheirSizes()
{
    QFETCH(QStringList, gridArguments);
    QFETCH(QStringList, sizes);
    QFETCH(QPoint, firstPieceAt);
    // The program runs with the sandbox as its working folder, so the relative out and pic.png
    // resolve inside it.
    SandBox box;
    box.fill({QStringLiteral("out/")});
    const QImage picture = distinctPixels(10, 6);
    QVERIFY(picture.save(box.path(QStringLiteral("pic.png"))));

    const Outcome outcome = runPantilo(splitArguments(gridArguments), box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(pieceSizes(box.path(QStringLiteral("out"))), sizes);
    const QImage first(box.path(QStringLiteral("out/pic_0001.png")));
    // Because every pixel differs, an equal first pixel pins where the first piece was cut from.
    // PNG keeps the pixels unchanged, so an exact comparison holds.
    QCOMPARE(first.pixel(0, 0), picture.pixel(firstPieceAt));
}

void GridSplitTest::paddedPieces_takeTheBackground()
{
    SandBox box;
    box.fill({QStringLiteral("out/")});
    QVERIFY(distinctPixels(10, 6).save(box.path(QStringLiteral("pic.png"))));

    const Outcome outcome =
        runPantilo(splitArguments({"-t", "4x4", "--edge", "pad", "--background", "#00ff00"}),
                   box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    const QImage corner(box.path(QStringLiteral("out/pic_0006.png"))); // 2 × 2 px of picture
    // pic_0006 is the bottom-right piece of the 3 × 2 grid and covers picture pixels x 8–9, y 4–5,
    // so its (1, 1) is picture pixel (9, 5). The pixels to its right and below are green, which
    // shows the padding goes after the picture, not around it.
    QCOMPARE(corner.pixel(1, 1), qRgb(18, 20, 100));
    QCOMPARE(corner.pixel(2, 1), qRgb(0, 255, 0));
    QCOMPARE(corner.pixel(1, 2), qRgb(0, 255, 0));
}

void GridSplitTest::spriteSheet_marginAndSpacingPlaceEverySprite()
{
    SandBox box;
    box.fill({QStringLiteral("out/")});
    const QImage sheet = distinctPixels(100, 50);
    QVERIFY(sheet.save(box.path(QStringLiteral("pic.png"))));

    const Outcome outcome = runPantilo(
        splitArguments({"-t", "16x16", "--edge", "drop", "--margin", "2", "--spacing", "1"}),
        box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    const QStringList sizes = pieceSizes(box.path(QStringLiteral("out")));
    QCOMPARE(sizes, QStringList(10, QStringLiteral("16x16"))); // 5 columns × 2 rows
    // Sprites start 2 px in and repeat every 17 px (16 px plus 1 px spacing). Columns sit at x 2,
    // 19, 36, 53 and 70, since a sixth at 87 would end at 103, past 100. Rows sit at y 2 and 19,
    // since a third at 36 would end at 52, past 50. Pieces 1, 2, 5, 6 and 10 are the first, second
    // and last of row one and the first and last of row two.
    const QList<QPoint> corners{{2, 2}, {19, 2}, {70, 2}, {2, 19}, {70, 19}};
    const QList<int> pieces{1, 2, 5, 6, 10};
    for (int n = 0; n < pieces.size(); ++n) {
        // The number is zero-padded to four digits as the program names its pieces, so 5 becomes
        // pic_0005.png.
        const QImage sprite(
            box.path(QStringLiteral("out/pic_%1.png").arg(pieces[n], 4, 10, QLatin1Char('0'))));
        QCOMPARE(sprite.pixel(0, 0), sheet.pixel(corners[n]));
        // Checking the far corner as well shows each sprite is the 16 × 16 px block itself,
        // neither shifted nor scaled.
        QCOMPARE(sprite.pixel(15, 15), sheet.pixel(corners[n] + QPoint(15, 15)));
    }
}

void GridSplitTest::blankPieces_areSkippedTheirNumbersUnused_data()
{
    QTest::addColumn<QStringList>("blankArguments");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("summary");

    const QStringList all{"pic_0001.png", "pic_0002.png", "pic_0003.png"};
    // When a piece is skipped, the later pieces keep their numbers, so pic_0002.png is never
    // written.
    const QStringList withoutPlain{"pic_0001.png", "pic_0003.png"};
    QTest::newRow("not asked") << QStringList{} << all << QString();
    QTest::newRow("one colour only") << QStringList{"--skip-blank"} << withoutPlain
                                     << QStringLiteral("pantilo: 1 blank piece skipped");
    // At a tolerance of 2 the noisy third piece still does not count as blank, so only the plain
    // white one is skipped.
    QTest::newRow("noise beyond the tolerance")
        << QStringList{"--skip-blank", "--skip-blank-tolerance", "2"} << withoutPlain
        << QStringLiteral("pantilo: 1 blank piece skipped");
    // The tolerance alone, without --skip-blank, turns skipping on. At 3 the noisy piece counts as
    // blank too, and the summary switches to the plural.
    QTest::newRow("noise within the tolerance")
        << QStringList{"--skip-blank-tolerance", "3"} << QStringList{"pic_0001.png"}
        << QStringLiteral("pantilo: 2 blank pieces skipped");
}

// Three pieces: a pattern, one plain white, and white with a faint noise of 5 levels (within
// 3 levels of one colour, not within 2).
void GridSplitTest::blankPieces_areSkippedTheirNumbersUnused()
{
    QFETCH(QStringList, blankArguments);
    QFETCH(QStringList, pieces);
    QFETCH(QString, summary);
    SandBox box;
    box.fill({QStringLiteral("out/")});
    QImage picture = distinctPixels(30, 10);
    // Columns x 0–9 keep the distinct pattern and x 10–19 become plain white. In x 20–29 each
    // pixel whose x + y is odd turns 250 grey, giving a checkerboard against white.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 30; ++x)
            picture.setPixel(x, y,
                             x >= 20 && (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(255, 255, 255));
    QVERIFY(picture.save(box.path(QStringLiteral("pic.png"))));

    const Outcome outcome = runPantilo(
        splitArguments(QStringList{"-r", "1", "-c", "3"} + blankArguments), box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), pieces);
    // Filtering on "blank piece" catches both the singular and the plural summary and ignores
    // every other line. When nothing is skipped, no such line may appear at all.
    QCOMPARE(outcome.errLines().filter(QStringLiteral("blank piece")),
             summary.isEmpty() ? QStringList() : QStringList{summary});
}

void GridSplitTest::droppedPixelsAndLargeOverlaps_areSaidBeforeThePieces_data()
{
    QTest::addColumn<QStringList>("gridArguments");
    QTest::addColumn<QString>("note"); // the line before the picture's, if any

    // The 10 × 7 px picture gives 3 × 3 px cells in a 2 × 3 grid, leaving 10 − 9 = 1 px at the
    // right and 7 − 6 = 1 px at the bottom, as the first note says.
    const QStringList grid{"-r", "2", "-c", "3"};
    QTest::newRow("drop leaves pixels out")
        << grid
        << QStringLiteral("pantilo: pic.png: The grid leaves out 1 column and 1 row of pixels of "
                          "the 10 × 7 px picture (1 px at the right; 1 px at the bottom).");
    QTest::newRow("spread keeps them") << grid + QStringList{"--edge", "spread"} << QString();
    QTest::newRow("an overlap that reaches the edges")
        << grid + QStringList{"--overlap", "1"} << QString();
    // At 2 px a middle-column piece spans 2 + 3 + 2 = 7 px, which is more than twice the 3 px
    // cell.
    QTest::newRow("overlap over twice the cell")
        << grid + QStringList{"--overlap", "2"}
        << QStringLiteral("pantilo: pic.png: The overlap of 2 px makes pieces of up to 7 × 6 px, "
                          "more than twice the 3 × 3 px cell.");
    // At 4 px the pieces grow to the whole picture, and this note takes the place of the
    // twice-the-cell one.
    QTest::newRow("overlap as large as the picture")
        << grid + QStringList{"--overlap", "4"}
        << QStringLiteral("pantilo: pic.png: The overlap of 4 px makes pieces of up to 10 × 7 "
                          "px, as large as the 10 × 7 px picture.");
    // Centred 4 × 4 px pieces leave 10 − 8 = 2 columns and 7 − 4 = 3 rows. The smaller half goes
    // first: 1 px at the top and 2 px at the bottom.
    QTest::newRow("centred piece size")
        << QStringList{"-t", "4x4", "--edge", "centre"}
        << QStringLiteral("pantilo: pic.png: The grid leaves out 2 columns and 3 rows of pixels "
                          "of the 10 × 7 px picture (1 px at the left and 1 px at the right; 1 "
                          "px at the top and 2 px at the bottom).");
}

void GridSplitTest::droppedPixelsAndLargeOverlaps_areSaidBeforeThePieces()
{
    QFETCH(QStringList, gridArguments);
    QFETCH(QString, note);
    SandBox box;
    box.fill({QStringLiteral("out/")});
    QVERIFY(distinctPixels(10, 7).save(box.path(QStringLiteral("pic.png"))));

    const Outcome outcome = runPantilo(splitArguments(gridArguments), box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    QStringList lines = outcome.errLines();
    // Standard error always holds at least the picture's own progress line.
    QVERIFY(!lines.isEmpty());
    // The picture's line must come last, so any note appears before it. What remains after
    // removing that line must be exactly the note or nothing.
    QVERIFY2(lines.takeLast().startsWith(QStringLiteral("[1/1] pic.png: ")),
             qPrintable(outcome.err));
    QCOMPARE(lines, note.isEmpty() ? QStringList() : QStringList{note});
}

// A 1 × 3 carousel of 60 × 40 px slides: a wide tagged photo fills them exactly, a small
// picture is reported and the run goes on.
void GridSplitTest::slides_haveTheirExactSizeAndTags()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // The 400 × 150 px JPEG gets an Artist tag, which every slide must keep.
    const QString photo = box.writeImage(QStringLiteral("wide.jpg"), 400, 150, "JPEG");
    QProcess exifTool;
    exifTool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-Artist=Slide Tester", photo});
    QVERIFY(exifTool.waitForFinished(60000));
    box.writeImage(QStringLiteral("small.png"), 100, 30);

    // Three 60 × 40 px slides side by side need at least 180 × 40 px, so small.png at 100 × 30 px
    // fails while wide.jpg is still cut. No -f is given, so the slides stay JPEG.
    const Outcome outcome = runPantilo({"--split", "-r", "1", "-c", "3", "--fit", "60x40",
                                        "--anchor", "left", "-o", "out", "small.png", "wide.jpg"},
                                       box.path(), box.path(QStringLiteral("temp")));

    // Exit status 1 comes here together with the other picture's three slides, unlike the usage
    // errors, which exit with 2 and write nothing.
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("pantilo: small.png: The 100 × 30 px picture is "
                                                 "smaller than 1 × 3 slides of 60 × 40 px need")),
             qPrintable(outcome.err));
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))),
             (QStringList{"wide_0001.jpg", "wide_0002.jpg", "wide_0003.jpg"}));
    for (const QString& name : fileNames(box.path(QStringLiteral("out")))) {
        const QString slide = box.path(QStringLiteral("out/") + name);
        QCOMPARE(QImage(slide).size(), QSize(60, 40));
        QProcess tags;
        tags.start(QStringLiteral("exiftool"), {"-s3", "-Artist", slide});
        QVERIFY(tags.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(tags.readAllStandardOutput()).trimmed(),
                 QStringLiteral("Slide Tester"));
    }
}

// A phone's HEIC, made by the distribution's encoder, its EXIF saying it is turned: the
// pieces are cut as the encoder stored it (the file's own transformations, none here) and
// get its tags but no orientation to turn them again.
void GridSplitTest::phonePicture_isCutAsShownWithItsTags()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // The 64 × 32 px picture shown turned by Orientation 6 would be 32 × 64 px. Two 32 × 32 px
    // pieces therefore prove the cut follows the stored pixels.
    QVERIFY(distinctPixels(64, 32).save(box.path(QStringLiteral("phone.png"))));
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"),
                  {"-q", "90", "-o", box.path(QStringLiteral("IMG_0001.HEIC")),
                   box.path(QStringLiteral("phone.png"))});
    QVERIFY(encoder.waitForFinished(60000));
    QCOMPARE(encoder.exitCode(), 0);
    QProcess exifTool;
    // The # suffix makes exiftool write Orientation as the number 6 rather than as a printed name.
    exifTool.start(QStringLiteral("exiftool"), {"-q", "-overwrite_original", "-Make=Pantilo Phone",
                                                "-Orientation#=6", box.path("IMG_0001.HEIC")});
    QVERIFY(exifTool.waitForFinished(60000));

    const Outcome outcome =
        runPantilo({"--split", "-r", "1", "-c", "2", "-o", "out", "IMG_0001.HEIC"}, box.path(),
                   box.path(QStringLiteral("temp")));

    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(pieceSizes(box.path(QStringLiteral("out"))), (QStringList{"32x32", "32x32"}));
    // The expected name IMG_0001_0002.jpg shows that a HEIC source gives JPEG pieces.
    QProcess tags;
    tags.start(QStringLiteral("exiftool"),
               {"-s3", "-Make", "-Orientation", box.path(QStringLiteral("out/IMG_0001_0002.jpg"))});
    QVERIFY(tags.waitForFinished(60000));
    // Make and Orientation were both asked for, so a single line of output means the piece carries
    // no Orientation tag.
    QCOMPARE(QString::fromUtf8(tags.readAllStandardOutput()).trimmed(),
             QStringLiteral("Pantilo Phone"));
}

void GridSplitTest::noLocation_keepsEveryOtherTag_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("JPEG pieces") << QStringLiteral("jpg");
    QTest::newRow("PNG pieces") << QStringLiteral("png");
}

// A photo posted from the pieces tells its camera, date and colours, never where it was taken.
void GridSplitTest::noLocation_keepsEveryOtherTag()
{
    QFETCH(QString, format);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QImage picture = distinctPixels(40, 30);
    // The Display P3 colour space is saved as an ICC profile, and its ProfileDescription must
    // survive on the pieces.
    picture.setColorSpace(QColorSpace::DisplayP3);
    QVERIFY(picture.save(box.path(QStringLiteral("trip.jpg")), "JPEG"));
    QProcess exifTool;
    // GPS goes into both EXIF and XMP, and place names into three XMP schemas and IPTC, while
    // make, date and creator are the tags that must stay.
    exifTool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-Make=Pantilo Camera",
                    "-DateTimeOriginal=2026:07:01 10:00:00", "-GPSLatitude=48.85",
                    "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E",
                    "-XMP-exif:GPSLatitude=48.85", "-XMP-photoshop:City=Paris",
                    "-XMP-iptcExt:LocationShownCity=Paris", "-XMP-iptcCore:Location=Montmartre",
                    "-IPTC:City=Paris", "-XMP-dc:Creator=Tester",
                    box.path(QStringLiteral("trip.jpg"))});
    QVERIFY(exifTool.waitForFinished(60000));

    const Outcome outcome = runPantilo(
        {"--split", "-r", "1", "-c", "2", "-f", format, "--no-location", "-o", "out", "trip.jpg"},
        box.path(), box.path(QStringLiteral("temp")));

    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    const QStringList pieces = fileNames(box.path(QStringLiteral("out")));
    QCOMPARE(pieces.size(), 2);
    for (const QString& name : pieces) {
        QProcess tags;
        // -G1 prefixes each tag with its group, -a keeps duplicates and -s prints tag names, so a
        // plain "GPS" search finds any GPS tag in any group.
        tags.start(QStringLiteral("exiftool"),
                   {"-s", "-G1", "-a", "-Make", "-DateTimeOriginal",
                    "-ICC_Profile:ProfileDescription", "-GPS*", "-XMP:all", "-IPTC:all",
                    box.path(QStringLiteral("out/") + name)});
        QVERIFY(tags.waitForFinished(60000));
        const QString dump = QString::fromUtf8(tags.readAllStandardOutput());
        QVERIFY2(dump.contains(QStringLiteral("Pantilo Camera")), qPrintable(dump));
        QVERIFY2(dump.contains(QStringLiteral("2026:07:01 10:00:00")), qPrintable(dump));
        QVERIFY2(dump.contains(QStringLiteral("ProfileDescription")), qPrintable(dump));
        QVERIFY2(!dump.contains(QStringLiteral("GPS")), qPrintable(dump));
        QVERIFY2(!dump.contains(QStringLiteral("Paris")), qPrintable(dump));
        QVERIFY2(!dump.contains(QStringLiteral("Montmartre")), qPrintable(dump));
        QVERIFY2(dump.contains(QStringLiteral("Tester")), qPrintable(dump));
        // The picture's own size never becomes a tag of the piece.
        QVERIFY2(!dump.contains(QStringLiteral("ImageWidth")), qPrintable(dump));
    }
}

void GridSplitTest::badValues_areUsageErrors_data()
{
    QTest::addColumn<QStringList>("gridArguments");
    QTest::addColumn<QString>("message");

    const QStringList grid{"-r", "2", "-c", "2"};
    QTest::newRow("unknown edge") << grid + QStringList{"--edge", "crop"}
                                  << QStringLiteral("invalid value 'crop' for --edge");
    QTest::newRow("spread with a piece size")
        << QStringList{"-t", "4x4", "--edge", "spread"} << QStringLiteral("--edge spread needs");
    QTest::newRow("background without padding")
        << grid + QStringList{"--background", "red"} << QStringLiteral("give it with --edge pad");
    QTest::newRow("unknown colour") << grid + QStringList{"--edge", "pad", "--background", "rot"}
                                    << QStringLiteral("invalid value 'rot' for --background");
    QTest::newRow("negative margin") << grid + QStringList{"--margin", "-1"}
                                     << QStringLiteral("invalid value '-1' for --margin");
    QTest::newRow("spacing with rows and columns")
        << grid + QStringList{"--spacing", "2"} << QStringLiteral("--spacing needs pieces");
    // 256 is refused, while the blank-piece rows above accept 2 and 3.
    QTest::newRow("tolerance out of range") << grid + QStringList{"--skip-blank-tolerance", "256"}
                                            << QStringLiteral("for --skip-blank-tolerance");
    QTest::newRow("slide size") << grid + QStringList{"--fit", "60x0"}
                                << QStringLiteral("invalid value '60x0' for --fit");
    QTest::newRow("slides of a piece size")
        << QStringList{"-t", "4x4", "--fit", "60x40"} << QStringLiteral("--fit needs --rows");
    QTest::newRow("slides with an overlap")
        << grid + QStringList{"--fit", "60x40", "--overlap", "2"}
        << QStringLiteral("--fit makes slides of exactly");
    QTest::newRow("anchor without slides")
        << grid + QStringList{"--anchor", "top"} << QStringLiteral("give it with --fit");
    QTest::newRow("unknown anchor") << grid + QStringList{"--fit", "60x40", "--anchor", "middle"}
                                    << QStringLiteral("invalid value 'middle' for --anchor");
    // splitArguments already passes --no-metadata, and this row relies on that.
    QTest::newRow("no location without metadata")
        << grid + QStringList{"--no-location"} << QStringLiteral("--no-location leaves out part");
    // A JPEG cut with --lossless refuses an edge mode such as keep.
    QTest::newRow("lossless with an edge")
        << grid + QStringList{"-f", "jpg", "--lossless", "--edge", "keep"}
        << QStringLiteral("--lossless cuts on the picture's");
}

void GridSplitTest::badValues_areUsageErrors()
{
    QFETCH(QStringList, gridArguments);
    QFETCH(QString, message);
    SandBox box;
    box.fill({QStringLiteral("out/")});
    QVERIFY(distinctPixels(10, 6).save(box.path(QStringLiteral("pic.png"))));

    const Outcome outcome = runPantilo(splitArguments(gridArguments), box.path(), box.path());

    // Exit status 2 marks a usage error. Because out/ must stay empty, the bad value has to be
    // caught before any piece is written.
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QVERIFY(fileNames(box.path(QStringLiteral("out"))).isEmpty());
}

// Builds main around a QCoreApplication, since the tests read images and start processes but show
// nothing.
QTEST_GUILESS_MAIN(GridSplitTest)
#include "tst_gridsplit.moc"
