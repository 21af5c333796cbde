/*
 * Runs the program's poster command on pictures in a sandbox. It checks the PDFs it writes against
 * pdfinfo's page count and page size, along with the lines on standard error and the exit status.
 * Data rows cover sheet sizes and counts, usage errors that must write nothing, and names taken
 * when PDFs share a base or one already exists. Further rows cover a failing picture that must not
 * stop the next one, and a stop signal that must leave no partial PDF.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

// pdfinfo's "Pages" and "Page size" lines of a PDF: "5 pages, 842 x 595 pts".
QString pagesOf(const QString& pdf)
{
    // Runs pdfinfo with a minute's limit and picks the two values out of its text. A field that is
    // missing leaves its capture empty, which then fails the comparison.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(60000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+(\\d+ x \\d+ pts)")).match(text);
    return QStringLiteral("%1 pages, %2").arg(pages.captured(1), size.captured(1));
}

} // namespace

// pantilo --poster PAPER ... FILE...: one PDF per picture through the real program, its
// lines, its names, its exit status.
class PosterCommandTest : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void usageError_writesNothing_data();
    void usageError_writesNothing();
    void names_data();
    void names();
    void failures_data();
    void failures();
    void stopSignal_leavesNoHalfPoster_data();
    void stopSignal_leavesNoHalfPoster();
};

void PosterCommandTest::sizes_data()
{
    QTest::addColumn<QStringList>("options"); // before the picture, a.png
    QTest::addColumn<QSize>("picture");
    // The page count is the sheets plus one overview page, so 2 × 2 sheets give 5 pages.
    QTest::addColumn<QString>("pages"); // the overview and one page per sheet
    QTest::addColumn<QString>("line");  // on standard error
    // Either way up: landscape sheets print a 4:3 picture larger.
    QTest::newRow("2 x 2 by default")
        << QStringList{"--poster", "A4"} << QSize(400, 300) << "5 pages, 842 x 595 pts"
        << "[1/1] a.png: 2 × 2 sheets of A4 landscape";
    // Paper and orientation can come in one argument and in lowercase. A3 portrait is 842 x 1191
    // pts, giving one overview page and one sheet.
    QTest::newRow("one sheet") << QStringList{"--poster=a3,portrait", "--pages=1x1"}
                               << QSize(400, 300) << "2 pages, 842 x 1191 pts"
                               << "[1/1] a.png: 1 × 1 sheet of A3 portrait";
    // 376 mm wide leaves the panorama 94 mm high: the second row would be empty.
    QTest::newRow("empty row left out") << QStringList{"--poster", "A4,portrait", "--pages", "2x2"}
                                        << QSize(400, 100) << "3 pages, 595 x 842 pts"
                                        << "[1/1] a.png: 2 × 1 sheets of A4 portrait";
    // Areas of 279 × 187 mm a step of 271 × 179 apart: 500 × 375 mm takes 2 across, 3 down.
    QTest::newRow("width") << QStringList{"--poster", "A4,landscape", "--poster-width", "50cm"}
                           << QSize(400, 300) << "7 pages, 842 x 595 pts"
                           << "[1/1] a.png: 2 × 3 sheets of A4 landscape, 50.0 × 37.5 cm";
    // At 300 dpi, 400 px is 400 / 300 × 2.54 = 3.39 cm and 300 px is 2.54 cm, shown rounded as 3.4
    // × 2.5 cm. That size fits on one Letter sheet.
    QTest::newRow("dpi") << QStringList{"--poster", "Letter", "--dpi", "300"} << QSize(400, 300)
                         << "2 pages, 612 x 792 pts"
                         << "[1/1] a.png: 1 × 1 sheet of Letter portrait, 3.4 × 2.5 cm, 300 dpi";
    // No strip and no margin: the 300 × 100 px picture across two areas of 140 mm.
    QTest::newRow("glue and margin")
        << QStringList{"--poster", "A5,portrait", "--pages",        "2x1",
                       "--glue",   "0mm",         "--print-margin", "0in"}
        << QSize(300, 100) << "3 pages, 420 x 595 pts"
        << "[1/1] a.png: 2 × 1 sheets of A5 portrait";
}

void PosterCommandTest::sizes()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, picture);
    QFETCH(QString, pages);
    QFETCH(QString, line);
    SandBox box;
    box.writeImage(QStringLiteral("a.png"), picture.width(), picture.height());

    // The PDF takes the picture's base and lands beside it, so the sandbox ends with a.pdf and
    // a.png only.
    const Outcome outcome = runPantilo(options << "a.png", box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.errLines().value(0).startsWith(line), qPrintable(outcome.err));
    QCOMPARE(fileNames(box.path()), QStringList({"a.pdf", "a.png"}));
    QCOMPARE(pagesOf(box.path(QStringLiteral("a.pdf"))), pages);
}

void PosterCommandTest::usageError_writesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // the first line on standard error
    QTest::newRow("unknown paper")
        << QStringList{"--poster", "B9", "a.png"}
        << "pantilo: --poster: 'B9' is no paper this program knows (A0, A1, A2, A3, A4, A5, A6, "
           "Letter, Legal, Tabloid, with ,landscape or ,portrait)";
    QTest::newRow("length without unit")
        << QStringList{"--poster", "A4", "--glue", "8", "a.png"}
        << "pantilo: --glue: '8' is not a length with its unit (8mm, 2cm, 1.2m, 40in or 72pt)";
    QTest::newRow("two sizes") << QStringList{"--poster", "A4",  "--pages", "2x2",
                                              "--dpi",    "150", "a.png"}
                               << "pantilo: give one of --pages, --poster-width and --dpi";
    // The empty message means only the pantilo: prefix and the exit status are checked for this
    // row.
    QTest::newRow("margin eats the sheet")
        << QStringList{"--poster", "A6", "--print-margin", "6cm", "a.png"} << "";
    QTest::newRow("no picture") << QStringList{"--poster", "A4"}
                                << "pantilo: --poster needs the pictures to print";
    // -o names a folder that the sandbox does not hold.
    QTest::newRow("no output folder") << QStringList{"--poster", "A4", "-o", "out", "a.png"}
                                      << "pantilo: output folder 'out' does not exist";
    QTest::newRow("paper twice") << QStringList{"--poster", "A4", "--poster", "A3", "a.png"}
                                 << "pantilo: --poster is given more than once";
    // The split command's grid options are unknown to the poster command.
    QTest::newRow("split option") << QStringList{"--poster", "A4", "-r", "2", "a.png"}
                                  << "pantilo: Unknown option 'r'.";
}

void PosterCommandTest::usageError_writesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    SandBox box;
    box.writeImage(QStringLiteral("a.png"), 40, 30);

    const Outcome outcome = runPantilo(arguments, box.path(), box.path());

    QCOMPARE(outcome.exitCode, 2);
    if (!error.isEmpty())
        QCOMPARE(outcome.errLines().value(0), error);
    QVERIFY(outcome.errLines().value(0).startsWith(QStringLiteral("pantilo: ")));
    // After any usage error the sandbox still holds only the picture.
    QCOMPARE(fileNames(box.path()), QStringList{"a.png"});
}

void PosterCommandTest::names_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files"); // in out/ afterwards; "a.pdf" held "old" before
    QTest::addColumn<QStringList>("pages"); // of each file; empty for "old"
    // a.png lies on landscape sheets, a.b.jpg (the same base) on portrait ones.
    const QStringList pictures{"a.png", "a.b.jpg", "c.png"};
    const QString landscape = QStringLiteral("5 pages, 595 x 420 pts");
    const QString portrait = QStringLiteral("5 pages, 420 x 595 pts");
    // Without -n the old a.pdf is replaced by a.png's landscape poster. a.b.jpg, of the same base
    // a, takes a (2).pdf in the same run.
    QTest::newRow("replaced") << (QStringList{"--poster", "A5", "-o", "out"} + pictures)
                              << QStringList{"a (2).pdf", "a.pdf", "c.pdf"}
                              << QStringList{portrait, landscape, portrait};
    // With -n the old a.pdf stays, and the two a pictures take a (2) and a (3).
    QTest::newRow("kept") << (QStringList{"--poster", "A5", "--output=out", "-n"} + pictures)
                          << QStringList{"a (2).pdf", "a (3).pdf", "a.pdf", "c.pdf"}
                          << QStringList{landscape, portrait, "", portrait};
}

void PosterCommandTest::names()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(QStringList, pages);
    SandBox box;
    box.writeImage(QStringLiteral("a.png"), 40, 30);
    box.writeImage(QStringLiteral("a.b.jpg"), 30, 40, "JPEG");
    box.writeImage(QStringLiteral("c.png"), 20, 20);
    box.writeFile(QStringLiteral("out/a.pdf"), "old");

    const Outcome outcome = runPantilo(arguments, box.path(), box.path());

    QCOMPARE(outcome.exitCode, 0);
    // Each of the three pictures reports its sheets of A5.
    QCOMPARE(outcome.errLines().filter(QStringLiteral(" sheets of A5 ")).size(), 3);
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), files);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString pdf = box.path(QStringLiteral("out/") + files.at(i));
        // An empty pages entry marks the kept file, whose 3 bytes, old, show it was not written
        // over.
        if (pages.at(i).isEmpty())
            QCOMPARE(QFile(pdf).size(), 3);
        else
            QCOMPARE(pagesOf(pdf), pages.at(i));
    }
}

void PosterCommandTest::failures_data()
{
    QTest::addColumn<QString>("picture"); // given before b.png
    QTest::addColumn<QString>("size");    // --poster-width
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "missing.png"
                             << "1m"
                             << "pantilo: missing.png: file not found";
    QTest::newRow("not a picture") << "junk.png"
                                   << "1m"
                                   << "pantilo: junk.png: not a picture that can be read";
    // A folder named c.pdf stands where c.png's PDF would go.
    QTest::newRow("folder at the PDF's name")
        << "c.png"
        << "1m"
        << "pantilo: c.png: cannot write c.pdf: Is a directory";
    // 10 m across and 400 m down; the 400 × 10 px b.png stays one row of sheets.
    QTest::newRow("too many sheets")
        << "tall.png"
        << "10m"
        << "pantilo: tall.png: the poster would take 37 × 1001 sheets of A4; at most 1000 are "
           "made";
}

void PosterCommandTest::failures()
{
    QFETCH(QString, picture);
    QFETCH(QString, size);
    QFETCH(QString, error);
    SandBox box;
    box.writeFile(QStringLiteral("junk.png"), "not a picture");
    box.writeImage(QStringLiteral("c.png"), 40, 30);
    box.fill({QStringLiteral("c.pdf/")});
    box.writeImage(QStringLiteral("tall.png"), 10, 400);
    box.writeImage(QStringLiteral("b.png"), 400, 10);
    // Afterwards the sandbox must hold its files as before plus b.pdf. The failing picture writes
    // nothing, and b.png still gets its PDF.
    QStringList after = fileNames(box.path()) << "b.pdf";
    after.sort();

    const Outcome outcome = runPantilo({"--poster", "A4", "--poster-width", size, picture, "b.png"},
                                       box.path(), box.path());

    // Exit code 1 means a picture failed, but the run went on to b.png, whose line comes second.
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.errLines().value(0), error);
    QVERIFY(outcome.errLines().value(1).startsWith(QStringLiteral("[2/2] b.png: ")));
    QCOMPARE(fileNames(box.path()), after);
}

void PosterCommandTest::stopSignal_leavesNoHalfPoster_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // Each exit code is 128 plus the signal number: 2 for SIGINT and 15 for SIGTERM.
    QTest::newRow("INT") << int(SIGINT) << 130;
    QTest::newRow("TERM") << int(SIGTERM) << 143;
}

// The signal comes once the small poster is written, while the large one is being drawn: one
// page per sheet of 400 sheets keeps it busy.
void PosterCommandTest::stopSignal_leavesNoHalfPoster()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    SandBox box;
    box.writeImage(QStringLiteral("a.png"), 40, 30);
    box.writeImage(QStringLiteral("big.png"), 2000, 2000);
    QProcess process;
    startPantilo(process, {"--poster", "A6", "--pages", "20x20", "a.png", "big.png"}, box.path(),
                 box.path());
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Standard error is read until the first picture's line appears. A minute without output ends
    // the wait, and the check below then fails.
    while (!err.contains("[1/2]") && process.waitForReadyRead(60000))
        err += process.readAllStandardError();
    QVERIFY2(err.contains("[1/2]"), err.constData());

    // The signal goes to the process by its id while big.png's 400 sheets are being drawn.
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);

    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), exitCode);
    // a.pdf is complete and kept, and no big.pdf or any other file of the stopped poster remains.
    QCOMPARE(fileNames(box.path()), QStringList({"a.pdf", "a.png", "big.png"}));
}

QTEST_GUILESS_MAIN(PosterCommandTest)
#include "tst_poster.moc"
