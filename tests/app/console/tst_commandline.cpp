/*
 * Tests the console mode mostly by running the built program in a sandbox folder and checking its
 * exit code, its standard error lines, the piece files it writes and what is left under TEMP.
 * Those tests build inputs with SandBox and call runPantilo or startPantilo with the sandbox as
 * working folder and usually its temp subfolder as TEMP. They then compare names, sizes, pixels or
 * metadata read back through exiftool. Other tests call ConsoleReport, wantsCommandLineMode,
 * filesToOpen and progressLine in this process. The signal tests send SIGINT, SIGTERM or SIGKILL
 * through kill and check what stays in TEMP afterwards.
 */
#include "app/console/commandline.h"
#include "app/console/consolereport.h"
#include "engine/tool/exiftoolrunner.h"
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <signal.h>

namespace {

// Returns exiftool's trimmed standard output; the wait's result is ignored, so a timeout gives
// whatever was read, and a missing tag reads as an empty string.
QString exifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString artistOf(const QString& path)
{
    // -s3 prints the value alone, without the tag name, so the result compares directly with the
    // text given to setArtist.
    return exifTool({QStringLiteral("-s3"), QStringLiteral("-Artist"), path});
}

void setArtist(const QString& path, const QString& artist)
{
    // -overwrite_original keeps exiftool from leaving a backup copy beside the file, which would
    // otherwise show up in the folder listings the tests compare.
    exifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=") + artist, path});
}

// A picture that differs from gradientImage, so that two sources of one name differ.
QImage mirroredGradient(int width, int height)
{
    return gradientImage(width, height).mirrored(true, false);
}

// Pixels of every alpha, so that a piece that lost its transparency shows it.
QImage translucentGradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, 90, (x + y) % 256));
    return image;
}

} // namespace

// Each slot ending in _data adds the rows for the slot of the same name, and QTest runs that slot
// once per row.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void splitsJpegAndPngInEachFormat_data();
    void splitsJpegAndPngInEachFormat();
    void pngPiecesKeepTransparency();
    void tilesWithOverlap_givePiecesOfTheirRectangles();
    void progressBar_countsEachPicturesOwnPieces();
    void folderArgumentIsWalkedLikeTheFolderImport_data();
    void folderArgumentIsWalkedLikeTheFolderImport();
    void brokenFileAmongGoodOnes_data();
    void brokenFileAmongGoodOnes();
    void usageErrors_data();
    void usageErrors();
    void metadataIsCopiedUnlessAskedNot_data();
    void metadataIsCopiedUnlessAskedNot();
    void toolThatCannotBePlaced_leavesThePiecesCounted();
    void piecesAreTheWindows_data();
    void piecesAreTheWindows();
    void interruptStopsAfterThePieceInHand();
    void killedRunsToolFolder_isRemovedByTheNextRun();
    void secondStopSignal_endsAtOnceWithoutLeavingTheToolFolder();
    void piecesAreWrittenWhereProcIsNotMounted();
    void helpAndVersion_data();
    void helpAndVersion();
    void commandLineModeIsChosenByTheArguments_data();
    void commandLineModeIsChosenByTheArguments();
    void filesToOpenAreTheExistingFiles();
    void progressLine_data();
    void progressLine();
};

void CommandLineTest::splitsJpegAndPngInEachFormat_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");

    // Each row gives the source name, the -f value, and the extension the piece names must end in;
    // the last row checks that a format in capitals is accepted and written in lower case.
    QTest::newRow("JPEG to jpg") << "photo.jpg"
                                 << "jpg"
                                 << "jpg";
    QTest::newRow("JPEG to bmp") << "photo.jpg"
                                 << "bmp"
                                 << "bmp";
    QTest::newRow("JPEG to png") << "photo.jpg"
                                 << "png"
                                 << "png";
    QTest::newRow("PNG to jpg") << "photo.png"
                                << "jpg"
                                << "jpg";
    QTest::newRow("PNG to bmp") << "photo.png"
                                << "bmp"
                                << "bmp";
    QTest::newRow("PNG to png") << "photo.png"
                                << "png"
                                << "png";
    QTest::newRow("format in capitals") << "photo.png"
                                        << "PNG"
                                        << "png";
}

void CommandLineTest::splitsJpegAndPngInEachFormat()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(QString, extension);
    SandBox box;
    // The source's stored format follows its name's extension.
    const bool jpegSource = source.endsWith(QLatin1String(".jpg"));
    box.writeImage(source, 300, 200, jpegSource ? "JPEG" : "PNG");
    // Both folders exist before the run: a missing output folder is a usage error (see
    // usageErrors), and TEMP must be a folder for the tool folder to be made there.
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});

    const Outcome outcome =
        runPantilo({QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("2"),
                    QStringLiteral("-c"), QStringLiteral("3"), QStringLiteral("-f"), format,
                    QStringLiteral("-o"), QStringLiteral("out"), source},
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    // 2 rows × 3 columns give 6 pieces, and the progress line names the source as it was given on
    // the command line.
    QStringList lines{QStringLiteral("[1/1] %1: 6 pieces").arg(source)};
    if (extension == QLatin1String("bmp")) // said once, before the run
        lines.prepend(QStringLiteral("pantilo: BMP pieces carry no metadata: it is not copied"));
    QCOMPARE(outcome.errLines(), lines);
    QStringList expected;
    for (int n = 1; n <= 6; ++n)
        expected << QStringLiteral("photo_%1.%2").arg(n, 4, 10, QLatin1Char('0')).arg(extension);
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), expected);
    const QImage picture(box.path(source));
    for (int index = 0; index < 6; ++index) {
        const QImage piece(box.path(QStringLiteral("out/") + expected.at(index)));
        // 300 × 200 split into 2 rows and 3 columns gives 100 × 100 for each piece.
        QCOMPARE(piece.size(), QSize(100, 100));
        const bool lossless = extension != QLatin1String("jpg");
        // Pixels are compared only when neither the source nor the pieces went through JPEG, whose
        // lossy coding changes pixels.
        if (lossless && !jpegSource) {
            // Pieces run row by row: index 4 is row 1, column 1, the cell at (100, 100).
            const QImage cell = picture.copy(index % 3 * 100, index / 3 * 100, 100, 100);
            QCOMPARE(piece.convertToFormat(QImage::Format_RGB32),
                     cell.convertToFormat(QImage::Format_RGB32));
        }
    }
    // Neither files nor subfolders may remain in TEMP: the run makes its tool folder there and
    // must remove it before it exits.
    QVERIFY2(fileNames(box.path(QStringLiteral("temp"))).isEmpty()
                 && QDir(box.path(QStringLiteral("temp")))
                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                        .isEmpty(),
             "the run's tool folder is left behind");
}

void CommandLineTest::pngPiecesKeepTransparency()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    const QImage picture = translucentGradient(200, 100);
    QVERIFY(picture.save(box.path(QStringLiteral("glass.png"))));

    const Outcome outcome =
        runPantilo({QStringLiteral("--split"), QStringLiteral("--rows=1"),
                    QStringLiteral("--columns=2"), QStringLiteral("--format=png"),
                    QStringLiteral("--output=out"), QStringLiteral("glass.png")},
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    for (int index = 0; index < 2; ++index) {
        // A 200 × 100 picture in 1 row and 2 columns gives two 100 × 100 pieces, glass_0001.png
        // and glass_0002.png.
        const QImage piece(box.path(QStringLiteral("out/glass_000%1.png").arg(index + 1)));
        QVERIFY(piece.hasAlphaChannel());
        // Compared in ARGB32, so alpha takes part: a piece written without its alpha would read
        // back fully opaque and differ from the source.
        QCOMPARE(piece.convertToFormat(QImage::Format_ARGB32),
                 picture.copy(index * 100, 0, 100, 100));
    }
}

// 120 × 100 in tiles of 50 × 40 overlapping by 5: three columns (50, 50, 20 px) and three
// rows (40, 40, 20 px), each piece grown by 5 px into its neighbours.
void CommandLineTest::tilesWithOverlap_givePiecesOfTheirRectangles()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    const QString source = box.writeImage(QStringLiteral("p.png"), 120, 100, "PNG");

    const Outcome outcome =
        runPantilo({QStringLiteral("--split"), QStringLiteral("--tile"), QStringLiteral("50x40"),
                    QStringLiteral("--overlap"), QStringLiteral("5"), QStringLiteral("-f"),
                    QStringLiteral("png"), QStringLiteral("-o"), QStringLiteral("out"),
                    QStringLiteral("--verbose"), QStringLiteral("p.png")},
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.errLines().contains(
                 QStringLiteral("pantilo: 1 pictures into 50 x 40 px PNG pieces overlapping by "
                                "5 px in %1")
                     .arg(box.path(QStringLiteral("out")))),
             qPrintable(outcome.errLines().join(u'\n')));
    QVERIFY(outcome.errLines().contains(QStringLiteral("[1/1] p.png: 9 pieces")));
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))).size(), 9);
    const QImage picture(source);
    // Each rectangle is its tile grown by 5 px on every side that has a neighbour, then clipped to
    // the picture. The middle column's tile, x 50 to 99, becomes 45 to 104, 60 px wide; the last
    // one, 100 to 119, becomes 95 to 119, 25 px wide. The rows work the same way: 0–44, 35–84 and
    // 75–99.
    const QRect rects[] = {{0, 0, 55, 45},  {45, 0, 60, 45},  {95, 0, 25, 45},
                           {0, 35, 55, 50}, {45, 35, 60, 50}, {95, 35, 25, 50},
                           {0, 75, 55, 25}, {45, 75, 60, 25}, {95, 75, 25, 25}};
    for (int index = 0; index < 9; ++index) {
        // With 9 pieces the index stays one digit, so p_000%1 spells every name from p_0001.png to
        // p_0009.png.
        const QImage piece(box.path(QStringLiteral("out/p_000%1.png").arg(index + 1)));
        QCOMPARE(piece.convertToFormat(QImage::Format_RGB32),
                 picture.copy(rects[index]).convertToFormat(QImage::Format_RGB32));
    }
}

// On a terminal the bar counts the pieces of every picture: tiles give each its own number.
void CommandLineTest::progressBar_countsEachPicturesOwnPieces()
{
    char* text = nullptr;
    size_t size = 0;
    // open_memstream gives a FILE whose buffer ends up in text and size, so the report's output
    // can be read back as it would appear on a terminal.
    std::FILE* stream = open_memstream(&text, &size);
    QVERIFY(stream);
    {
        pantilo::ConsoleReport report(stream, true, false);
        report.startRun({6, 1});
        report.startPicture(1, QStringLiteral("wide.png"));
        for (int piece = 0; piece < 6; ++piece)
            report.pieceDone();
        report.startPicture(2, QStringLiteral("small.png"));
        report.pieceDone();
        report.finishRun();
    }
    std::fclose(stream);
    const QString written = QString::fromUtf8(text, qsizetype(size));
    // The buffer open_memstream allocated belongs to the caller and is freed after fclose.
    std::free(text);
    // The bar is redrawn after carriage returns; the text after the last one is its final state.
    const QString last = written.section(u'\r', -1);
    // Two startPicture calls and 6 + 1 pieceDone calls must give 2/2 pictures and 7/7 pieces, with
    // the bar full.
    QVERIFY2(last.contains(QLatin1String("[########################] 2/2 pictures  7/7 pieces")),
             qPrintable(last));
}

void CommandLineTest::folderArgumentIsWalkedLikeTheFolderImport_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("lines");

    // Without --extension every readable format is taken. e.GIF counts by its name though its
    // content is PNG, while ~a-lock.jpg and notes.txt are left out. The order is breadth first:
    // in/ before in/sub/ before in/sub/deeper/.
    QTest::newRow("every format it reads, breadth first")
        << QStringList{}
        << QStringList{"[1/4] in/a.jpg: 1 pieces", "[2/4] in/e.GIF: 1 pieces",
                       "[3/4] in/sub/b.png: 1 pieces", "[4/4] in/sub/deeper/c.jpg: 1 pieces"};
    QTest::newRow("one extension")
        << QStringList{"--extension", "png"} << QStringList{"[1/1] in/sub/b.png: 1 pieces"};
    QTest::newRow("two extensions")
        << QStringList{"--extension", "*.png,.gif"}
        << QStringList{"[1/2] in/e.GIF: 1 pieces", "[2/2] in/sub/b.png: 1 pieces"};
}

void CommandLineTest::folderArgumentIsWalkedLikeTheFolderImport()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, lines);
    SandBox box;
    box.writeImage(QStringLiteral("in/a.jpg"), 40, 30, "JPEG");
    box.writeImage(QStringLiteral("in/sub/b.png"), 40, 30, "PNG");
    box.writeImage(QStringLiteral("in/sub/deeper/c.jpg"), 40, 30, "JPEG");
    box.writeImage(QStringLiteral("in/e.GIF"), 40, 30, "PNG"); // the decoder reads the content
    // A name starting with ~ is a valid JPEG, yet no expected list includes it, so it must be
    // skipped.
    box.writeImage(QStringLiteral("in/~a-lock.jpg"), 40, 30, "JPEG");
    box.writeFile(QStringLiteral("in/notes.txt"), "not a picture");
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});

    const Outcome outcome = runPantilo(QStringList{QStringLiteral("--split"), QStringLiteral("-r1"),
                                                   QStringLiteral("-c1"), QStringLiteral("-o"),
                                                   QStringLiteral("out"), QStringLiteral("in")}
                                           + options,
                                       box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.errLines(), lines);
    // One row and one column give one piece per picture, so the number of pieces equals the number
    // of progress lines.
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))).size(), lines.size());
}

void CommandLineTest::brokenFileAmongGoodOnes_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("plain") << false;
    QTest::newRow("verbose") << true;
}

void CommandLineTest::brokenFileAmongGoodOnes()
{
    QFETCH(bool, verbose);
    SandBox box;
    box.writeImage(QStringLiteral("first.jpg"), 60, 40, "JPEG");
    box.writeFile(QStringLiteral("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 no picture", 16));
    // broken.jpg fails to decode and missing.png does not exist; both count as failures while the
    // pictures around them are still split.
    box.writeImage(QStringLiteral("last.png"), 60, 40, "PNG");
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QStringList arguments{
        QStringLiteral("--split"),     QStringLiteral("-r"),        QStringLiteral("2"),
        QStringLiteral("-c"),          QStringLiteral("2"),         QStringLiteral("-o"),
        QStringLiteral("out"),         QStringLiteral("first.jpg"), QStringLiteral("broken.jpg"),
        QStringLiteral("missing.png"), QStringLiteral("last.png")};
    if (verbose)
        arguments << QStringLiteral("--verbose");

    const Outcome outcome = runPantilo(arguments, box.path(), box.path(QStringLiteral("temp")));

    // Exit code 1 means some pictures failed, as against 2 for the usage errors below.
    QCOMPARE(outcome.exitCode, 1);
    const QStringList lines = outcome.errLines();
    const QStringList brokenLines = lines.filter(QStringLiteral("pantilo: broken.jpg: "));
    QCOMPARE(brokenLines.size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("pantilo: missing.png: ")).size(), 1);
    // Only --verbose adds the "at line" detail to the broken file's message.
    QCOMPARE(brokenLines.first().contains(QLatin1String("at line")), verbose);
    // The failed files keep their places in the count, so last.png is still 4 of 4.
    QVERIFY(lines.contains(QStringLiteral("[1/4] first.jpg: 4 pieces")));
    QVERIFY(lines.contains(QStringLiteral("[4/4] last.png: 4 pieces")));
    QVERIFY(lines.contains(QStringLiteral("pantilo: 2 of 4 pictures failed")));
    const QStringList pieces = fileNames(box.path(QStringLiteral("out")));
    // A 2 × 2 grid gives 4 pieces for each of the two good pictures, 8 in all, and none are named
    // after the broken file.
    QCOMPARE(pieces.size(), 8);
    QCOMPARE(pieces.filter(QStringLiteral("broken")), QStringList());
}

void CommandLineTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    // grid is a valid split, so each row that uses it fails only because of the option it adds.
    const QStringList grid{"--split", "-r", "2", "-c", "2"};
    QTest::newRow("rows missing") << QStringList{"--split", "-c", "2", "a.jpg"}
                                  << "--rows is missing";
    QTest::newRow("columns missing")
        << QStringList{"--split", "-r", "2", "a.jpg"} << "--columns is missing";
    QTest::newRow("rows zero") << QStringList{"--split", "-r", "0", "-c", "2", "a.jpg"}
                               << "invalid value '0' for --rows";
    QTest::newRow("rows a word") << QStringList{"--split", "-r", "two", "-c", "2", "a.jpg"}
                                 << "invalid value 'two' for --rows";
    QTest::newRow("rows a fraction") << QStringList{"--split", "-r", "2.5", "-c", "2", "a.jpg"}
                                     << "invalid value '2.5' for --rows";
    QTest::newRow("columns above the cutter's count")
        << QStringList{"--split", "-r", "2", "-c", "32768", "a.jpg"}
        << "invalid value '32768' for --columns";
    QTest::newRow("tile with rows") << QStringList{"--split", "-r", "2", "--tile", "64x64", "a.jpg"}
                                    << "--tile cannot be given with --rows or --columns";
    // The conflict with --tile is found whatever the order or form (--tile=) of the options.
    QTest::newRow("tile with columns") << QStringList{"--split", "--tile=64x64", "-c", "2", "a.jpg"}
                                       << "--tile cannot be given with --rows or --columns";
    // A --tile value must be two whole numbers above zero joined by x; a zero, a missing height or
    // a fraction is refused with the value quoted.
    QTest::newRow("tile width zero")
        << QStringList{"--split", "--tile", "0x10", "a.jpg"} << "invalid value '0x10' for --tile";
    QTest::newRow("tile without a height")
        << QStringList{"--split", "--tile", "64", "a.jpg"} << "invalid value '64' for --tile";
    QTest::newRow("tile with a fraction") << QStringList{"--split", "--tile", "64x2.5", "a.jpg"}
                                          << "invalid value '64x2.5' for --tile";
    QTest::newRow("overlap negative")
        << grid + QStringList{"--overlap=-1", "a.jpg"} << "invalid value '-1' for --overlap";
    // An empty value after = is refused, not read as zero.
    QTest::newRow("overlap empty") << QStringList{"--split", "--tile", "8x8", "--overlap=", "a.jpg"}
                                   << "invalid value '' for --overlap";
    QTest::newRow("format gif") << grid + QStringList{"-f", "gif", "a.jpg"}
                                << "invalid value 'gif' for --format";
    QTest::newRow("quality zero") << grid + QStringList{"-q", "0", "a.jpg"}
                                  << "invalid value '0' for --quality";
    QTest::newRow("quality above 100")
        << grid + QStringList{"--quality=101", "a.jpg"} << "invalid value '101' for --quality";
    QTest::newRow("output folder missing")
        << grid + QStringList{"-o", "nowhere", "a.jpg"} << "output folder 'nowhere' does not exist";
    QTest::newRow("output is a file")
        << grid + QStringList{"-o", "a.jpg", "a.jpg"} << "output folder 'a.jpg' is not a folder";
    QTest::newRow("empty extension")
        << grid + QStringList{"--extension=", "in"} << "invalid value '' for --extension";
    // A valid grid with no file arguments at all.
    QTest::newRow("no files") << grid << "no files given";
    // The in folder holds only b.png, so tif matches nothing there.
    QTest::newRow("no pictures in the folder") << grid + QStringList{"--extension", "tif", "in"}
                                               << "no files to split in the given folders";
    QTest::newRow("options without --split")
        << QStringList{"-r", "2", "-c", "2", "a.jpg"} << "the split options need --split";
    QTest::newRow("unknown option")
        << grid + QStringList{"--colour", "a.jpg"} << "Unknown option 'colour'";
    // -r as the last argument leaves it without a value.
    QTest::newRow("value missing")
        << QStringList{"--split", "-c", "2", "a.jpg", "-r"} << "Missing value after '-r'";
}

void CommandLineTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    SandBox box;
    box.writeImage(QStringLiteral("a.jpg"), 40, 40, "JPEG");
    box.writeImage(QStringLiteral("in/b.png"), 40, 40, "PNG");
    box.fill({QStringLiteral("temp/")});

    const Outcome outcome = runPantilo(arguments, box.path(), box.path(QStringLiteral("temp")));

    // Usage errors exit with 2 and print exactly two lines: the reason after "pantilo: ", then a
    // line that mentions --help.
    QCOMPARE(outcome.exitCode, 2);
    const QStringList lines = outcome.errLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith(QStringLiteral("pantilo: ") + reason),
             qPrintable(lines.first()));
    QVERIFY(lines.last().contains(QLatin1String("--help")));
    // Only a.jpg remains among the top-level files, so no pieces were written before the arguments
    // were refused.
    QCOMPARE(fileNames(box.path()), QStringList{QStringLiteral("a.jpg")});
}

void CommandLineTest::metadataIsCopiedUnlessAskedNot_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("artist");

    // The artist set on the source must reach every piece unless --no-metadata is given, in which
    // case artistOf reads an empty string.
    QTest::newRow("copied") << QStringList{} << "Pantilo Tester";
    QTest::newRow("--no-metadata") << QStringList{"--no-metadata"} << "";
}

void CommandLineTest::metadataIsCopiedUnlessAskedNot()
{
    QFETCH(QStringList, options);
    QFETCH(QString, artist);
    SandBox box;
    const QString source = box.writeImage(QStringLiteral("tagged.jpg"), 80, 60, "JPEG");
    setArtist(source, QStringLiteral("Pantilo Tester"));
    // Checks that the tagging took before the run, so a missing artist afterwards can only come
    // from the split.
    QCOMPARE(artistOf(source), QStringLiteral("Pantilo Tester"));
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});

    const Outcome outcome =
        runPantilo(QStringList{QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("1"),
                               QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-o"),
                               QStringLiteral("out"), QStringLiteral("tagged.jpg")}
                       + options,
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))),
             (QStringList{QStringLiteral("tagged_0001.jpg"), QStringLiteral("tagged_0002.jpg")}));
    QCOMPARE(artistOf(box.path(QStringLiteral("out/tagged_0001.jpg"))), artist);
    QCOMPARE(artistOf(box.path(QStringLiteral("out/tagged_0002.jpg"))), artist);
}

void CommandLineTest::toolThatCannotBePlaced_leavesThePiecesCounted()
{
    SandBox box;
    box.writeImage(QStringLiteral("photo.png"), 60, 40, "PNG");
    box.fill({QStringLiteral("out/")});
    // TEMP names a file: neither the run's tool folder nor the tool can be made in it.
    box.writeFile(QStringLiteral("temp"), QByteArray("a file, not a folder"));

    const Outcome outcome =
        runPantilo({QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("1"),
                    QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-o"),
                    QStringLiteral("out"), QStringLiteral("photo.png")},
                   box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 1);
    const QStringList lines = outcome.errLines();
    // Three lines: the TEMP complaint, the failed tool placement, then the progress line. The
    // pieces are still written, yet the exit code is 1.
    QCOMPARE(lines.size(), 3);
    // TEMP is named first, then the failure of the tool's placement.
    QVERIFY2(lines.first().contains(QLatin1String("(TEMP) does not exist")),
             qPrintable(outcome.err));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("pantilo: ")), qPrintable(outcome.err));
    QCOMPARE(lines.last(), QStringLiteral("[1/1] photo.png: 2 pieces"));
    // Without -f the pieces are JPEG.
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))),
             (QStringList{QStringLiteral("photo_0001.jpg"), QStringLiteral("photo_0002.jpg")}));
}

void CommandLineTest::piecesAreTheWindows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("quality");

    QTest::newRow("bmp") << "bmp"
                         << "85";
    QTest::newRow("jpg at the default quality") << "jpg"
                                                << "85";
    QTest::newRow("jpg at quality 40") << "jpg"
                                       << "40";
}

// The same pictures, options and tool through the split run as the window drives it: every
// piece file, name, pixels and metadata, is the same byte for byte.
void CommandLineTest::piecesAreTheWindows()
{
    QFETCH(QString, format);
    QFETCH(QString, quality);
    pantilo::ExifToolRunner exifTool;
    // The rig runs the window's split in its own sandbox; the program run below uses the same box,
    // so the window's pieces are in out/ and the program's in cli/.
    SplitRunRig window(exifTool);
    SandBox& box = window.box;
    // Two sources share the name IMG_0001.jpg in different folders; the second gets a suffix, as
    // the expected name IMG_0001 (2)_0006 shows.
    const QStringList sources{
        box.writeImage(QStringLiteral("a/IMG_0001.jpg"), 240, 160, "JPEG"),
        box.writeImage(QStringLiteral("b/IMG_0001.jpg"), 240, 160, "JPEG"),
        box.writeImage(QStringLiteral("c/tiles.png"), 90, 75, "PNG"),
    };
    // The second source is overwritten with the mirrored gradient, so the pieces of the two
    // same-named sources differ.
    QVERIFY(mirroredGradient(240, 160).save(sources.at(1), "JPEG"));
    setArtist(sources.at(0), QStringLiteral("First"));
    setArtist(sources.at(1), QStringLiteral("Second"));
    box.fill({QStringLiteral("cli/"), QStringLiteral("temp/")});

    window.host.entries = sources;
    window.host.rows = QStringLiteral("2");
    window.host.columns = QStringLiteral("3");
    // The window chooses BMP with a flag and JPEG otherwise; the quality is given as text, just
    // like the -q argument.
    window.host.bmp = format == QLatin1String("bmp");
    window.host.quality = quality;
    window.start();
    QCOMPARE(window.lastMessage(), QStringLiteral("Done."));

    const Outcome outcome = runPantilo(
        QStringList{QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("2"),
                    QStringLiteral("-c"), QStringLiteral("3"), QStringLiteral("-f"), format,
                    QStringLiteral("-q"), quality, QStringLiteral("-o"), QStringLiteral("cli")}
            + sources,
        box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    const QStringList names = window.outputNames();
    // 3 pictures × 2 rows × 3 columns = 18 pieces.
    QCOMPARE(names.size(), 18);
    QVERIFY(names.contains(QStringLiteral("IMG_0001 (2)_0006.") + format));
    QCOMPARE(fileNames(box.path(QStringLiteral("cli"))), names);
    for (const QString& name : names) {
        QFile windowPiece(box.path(QStringLiteral("out/") + name));
        QFile cliPiece(box.path(QStringLiteral("cli/") + name));
        QVERIFY(windowPiece.open(QIODevice::ReadOnly) && cliPiece.open(QIODevice::ReadOnly));
        // Whole files are compared, so names, pixels and metadata must all match.
        QVERIFY2(windowPiece.readAll() == cliPiece.readAll(), qPrintable(name));
    }
    if (format == QLatin1String("jpg")) // BMP files carry no metadata
        QCOMPARE(artistOf(box.path(QStringLiteral("cli/IMG_0001 (2)_0001.jpg"))),
                 QStringLiteral("Second"));
}

// Ctrl+C ends the run as the window's Esc does: every piece file written is whole, and the
// run's tool is removed.
void CommandLineTest::interruptStopsAfterThePieceInHand()
{
    SandBox box;
    // 60 pictures of 64 pieces each make the run last long enough for SIGINT to arrive before it
    // ends.
    const int pictures = 60;
    for (int n = 0; n < pictures; ++n)
        box.writeImage(QStringLiteral("in/p%1.jpg").arg(n, 2, 10, QLatin1Char('0')), 320, 240,
                       "JPEG");
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QProcess process;
    startPantilo(process,
                 {QStringLiteral("--split"), QStringLiteral("-r8"), QStringLiteral("-c8"),
                  QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("in")},
                 box.path(), box.path(QStringLiteral("temp")));
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Reads standard error until the first progress line appears; 60 s without output ends the
    // loop, and the check below fails.
    while (!err.contains("[1/") && process.waitForReadyRead(60000))
        err += process.readAllStandardError();
    QVERIFY2(err.contains("[1/"), err.constData());

    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);

    QVERIFY(process.waitForFinished(60000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The program exits normally with 128 + the signal's number, the shell's convention for an end
    // by signal, instead of being killed by it.
    QCOMPARE(process.exitCode(), 128 + SIGINT);
    QVERIFY2(err.contains("pantilo: Stopped after "), err.constData());
    const QStringList pieces = fileNames(box.path(QStringLiteral("out")));
    // At least 64 pieces, one picture's worth, and fewer than all 60 × 64 = 3840.
    QVERIFY(pieces.size() >= 64);
    QVERIFY(pieces.size() < pictures * 64);
    for (const QString& name : pieces) {
        QVERIFY2(
            QRegularExpression(QStringLiteral("^p\\d\\d_\\d{4}\\.jpg$")).match(name).hasMatch(),
            qPrintable(name));
        // 320 × 240 in 8 × 8 gives 40 × 30 pieces; every piece must have a matching name and
        // decode at that size, so none is half written.
        QCOMPARE(QImage(box.path(QStringLiteral("out/") + name)).size(), QSize(40, 30));
    }
    // TEMP must be left with nothing at all, hidden entries included.
    QCOMPARE(QDir(box.path(QStringLiteral("temp")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// A run killed outright (kill -9) cannot remove its tool folder; the next run does, and
// leaves the folder of a run still going alone.
void CommandLineTest::killedRunsToolFolder_isRemovedByTheNextRun()
{
    SandBox box;
    for (int n = 0; n < 30; ++n)
        box.writeImage(QStringLiteral("in/p%1.jpg").arg(n, 2, 10, QLatin1Char('0')), 320, 240,
                       "JPEG");
    box.writeImage(QStringLiteral("photo.png"), 60, 40, "PNG");
    box.fill({QStringLiteral("out/"), QStringLiteral("next/"), QStringLiteral("temp/")});
    const QString temp = box.path(QStringLiteral("temp"));
    const auto entriesOfTemp = [&] {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                    QDir::Name);
    };
    QProcess killed;
    startPantilo(killed,
                 {QStringLiteral("--split"), QStringLiteral("-r8"), QStringLiteral("-c8"),
                  QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("in")},
                 box.path(), temp);
    killed.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("[1/") && killed.waitForReadyRead(60000))
        err += killed.readAllStandardError();
    QVERIFY2(err.contains("[1/"), err.constData());
    // The tool folder's name starts with pantilo-, the run's pid and a dash, which ties it to the
    // process that made it.
    const QString killedFolder = QStringLiteral("pantilo-%1-").arg(killed.processId());
    QCOMPARE(entriesOfTemp().size(), 1);
    QVERIFY(entriesOfTemp().first().startsWith(killedFolder));
    QCOMPARE(::kill(pid_t(killed.processId()), SIGKILL), 0);
    QVERIFY(killed.waitForFinished(60000));
    QProcess running;
    // A running sleep supplies the pid of a live process; a folder named after that pid in the
    // same pattern must be left alone by the next run.
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    const QString runningFolder = QStringLiteral("pantilo-%1-Ab3dE9").arg(running.processId());
    box.fill({QStringLiteral("temp/") + runningFolder + QStringLiteral("/")});

    const Outcome outcome =
        runPantilo({QStringLiteral("--split"), QStringLiteral("-r1"), QStringLiteral("-c2"),
                    QStringLiteral("-o"), QStringLiteral("next"), QStringLiteral("photo.png")},
                   box.path(), temp);

    running.kill();
    running.waitForFinished();
    QCOMPARE(outcome.exitCode, 0);
    // Only the live pid's folder remains: the killed run's folder was removed, and the new run
    // removed its own.
    QCOMPARE(entriesOfTemp(), QStringList{runningFolder});
}

// A TERM after Ctrl+C ends the run at once, and its tool folder goes with it.
void CommandLineTest::secondStopSignal_endsAtOnceWithoutLeavingTheToolFolder()
{
    SandBox box;
    for (int n = 0; n < 30; ++n)
        box.writeImage(QStringLiteral("in/p%1.jpg").arg(n, 2, 10, QLatin1Char('0')), 320, 240,
                       "JPEG");
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    const QString temp = box.path(QStringLiteral("temp"));
    QProcess process;
    startPantilo(process,
                 {QStringLiteral("--split"), QStringLiteral("-r8"), QStringLiteral("-c8"),
                  QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("in")},
                 box.path(), temp);
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("[1/") && process.waitForReadyRead(60000))
        err += process.readAllStandardError();
    QVERIFY2(err.contains("[1/"), err.constData());
    // Exactly one folder in TEMP: this run's tool folder.
    QCOMPARE(QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    // TERM follows INT at once, before the run can stop on its own.
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);

    QVERIFY(process.waitForFinished(60000));
    // CrashExit means the process ended by the signal instead of exiting, yet TEMP must still be
    // empty.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// In a container or chroot without /proc, pieces are still written and named.
void CommandLineTest::piecesAreWrittenWhereProcIsNotMounted()
{
    // A mount namespace of its own, where /proc can go without touching the machine's.
    const QStringList withoutProc{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("umount -l /proc && exec \"$0\" \"$@\"")};
    // A probe runs true the same way first; if this machine refuses the namespace or the unmount,
    // the test is skipped instead of failing.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), withoutProc + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        QSKIP("this machine does not let the test unmount /proc in a namespace of its own");
    SandBox box;
    box.writeImage(QStringLiteral("photo.jpg"), 300, 200, "JPEG");
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QProcess process;
    // unshare starts sh, which unmounts /proc and then execs the program: startPantilo puts the
    // program after the launcher's items, so it becomes $0 and its arguments $@.
    startPantilo(process,
                 {QStringLiteral("--split"), QStringLiteral("-r"), QStringLiteral("2"),
                  QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("--no-metadata"),
                  QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("photo.jpg")},
                 box.path(), box.path(QStringLiteral("temp")),
                 QStringList{QStringLiteral("unshare")} + withoutProc);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    // 300 × 200 in 2 × 2 gives four pieces, named as usual.
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))),
             (QStringList{QStringLiteral("photo_0001.jpg"), QStringLiteral("photo_0002.jpg"),
                          QStringLiteral("photo_0003.jpg"), QStringLiteral("photo_0004.jpg")}));
}

void CommandLineTest::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");

    QTest::newRow("--help") << "--help"
                            << "--split";
    QTest::newRow("-h") << "-h"
                        << "-r, --rows <R>";
    QTest::newRow("--version") << "--version"
                               << "pantilo 1.";
    QTest::newRow("-v") << "-v"
                        << "pantilo 1.";
}

void CommandLineTest::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    SandBox box;

    // The sandbox serves as both working folder and TEMP; nothing is split.
    const Outcome outcome = runPantilo({option}, box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(expected), qPrintable(outcome.out));
    // Help and version go to standard output only; standard error must stay empty.
    QCOMPARE(outcome.err, QString());
}

void CommandLineTest::commandLineModeIsChosenByTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("commandLine");

    // The first item is the program name, as argv gives it.
    QTest::newRow("nothing") << QStringList{"pantilo"} << false;
    // Plain file names open the window instead.
    QTest::newRow("files to open") << QStringList{"pantilo", "/p/a.jpg", "b.png"} << false;
    QTest::newRow("--split") << QStringList{"pantilo", "a.jpg", "--split"} << true;
    QTest::newRow("--help") << QStringList{"pantilo", "--help"} << true;
    QTest::newRow("-v") << QStringList{"pantilo", "-v"} << true;
    QTest::newRow("a split option alone") << QStringList{"pantilo", "--rows=2", "a.jpg"} << true;
    // -r2 is -r with its value joined, and still selects the command line.
    QTest::newRow("short options run together") << QStringList{"pantilo", "-r2"} << true;
    QTest::newRow("an unknown option, to be refused") << QStringList{"pantilo", "--colour"} << true;
    // Qt's own window options, including -platform with its value, do not count as split options.
    QTest::newRow("the window's Qt options")
        << QStringList{"pantilo", "-platform", "offscreen", "-reverse", "--style=fusion", "a.jpg"}
        << false;
    // After -- a name that looks like a short option is a file to open.
    QTest::newRow("a file after --") << QStringList{"pantilo", "--", "-r.jpg"} << false;
}

void CommandLineTest::commandLineModeIsChosenByTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, commandLine);
    QCOMPARE(pantilo::wantsCommandLineMode(arguments), commandLine);
}

void CommandLineTest::filesToOpenAreTheExistingFiles()
{
    SandBox box;
    const QString picture = box.writeImage(QStringLiteral("a.jpg"), 10, 10, "JPEG");
    const QString dashed = box.writeImage(QStringLiteral("-b.png"), 10, 10, "PNG");
    box.fill({QStringLiteral("folder/")});

    const QStringList files = pantilo::filesToOpen(
        {QStringLiteral("pantilo"), picture, box.path(QStringLiteral("missing.jpg")),
         box.path(QStringLiteral("folder")), box.path(QStringLiteral("folder/../a.jpg")),
         QStringLiteral("--"), dashed});

    // Only existing files, in their order: the missing file and the folder are dropped,
    // folder/../a.jpg comes back as the same path as picture, and -b.png after -- is kept.
    QCOMPARE(files, (QStringList{picture, picture, dashed}));
}

void CommandLineTest::progressLine_data()
{
    QTest::addColumn<int>("picturesDone");
    QTest::addColumn<qint64>("piecesDone");
    QTest::addColumn<double>("done");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("line");

    // The columns are pictures done of 4, pieces done of 24, fraction done and milliseconds
    // elapsed; the bar has 24 cells, so 0.25 fills 6 and 0.5 fills 12. With nothing done the time
    // left shows --:--.
    QTest::newRow("start, no time left known")
        << 0 << qint64(0) << 0.0 << qint64(0)
        << "[........................] 0/4 pictures  0/24 pieces  00:00 elapsed  --:-- left";
    // Time left is elapsed × (1 − done) / done: 10 s × 0.75 / 0.25 = 30 s.
    QTest::newRow("a quarter in 10 s leaves 30 s")
        << 1 << qint64(6) << 0.25 << qint64(10000)
        << "[######..................] 1/4 pictures  6/24 pieces  00:10 elapsed  00:30 left";
    // 3 725 000 ms is 3725 s, 1 h 2 min 5 s, so an hours field appears; half done leaves the same
    // time again.
    QTest::newRow("over an hour")
        << 2 << qint64(12) << 0.5 << qint64(3725000)
        << "[############............] 2/4 pictures  12/24 pieces  1:02:05 elapsed  1:02:05 left";
    // 61 s reads 01:01, and nothing is left when done is 1.
    QTest::newRow("done")
        << 4 << qint64(24) << 1.0 << qint64(61000)
        << "[########################] 4/4 pictures  24/24 pieces  01:01 elapsed  00:00 left";
}

void CommandLineTest::progressLine()
{
    QFETCH(int, picturesDone);
    QFETCH(qint64, piecesDone);
    QFETCH(double, done);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, line);
    // The totals are fixed at 4 pictures and 24 pieces for every row.
    QCOMPARE(pantilo::progressLine(picturesDone, 4, piecesDone, 24, done, elapsedMs), line);
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
