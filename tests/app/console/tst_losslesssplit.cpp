/*
 * Runs the program to cut a JPEG into lossless pieces and checks each piece against the picture as
 * a viewer shows it. exiftool writes and reads the tags, and QImageReader applies the orientation
 * before sizes are compared. A second case checks that asking for lossless pieces in another
 * format is refused.
 */
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"

#include <QImageReader>
#include <QProcess>
#include <QTest>

namespace {

// Runs exiftool with the given arguments, waits at most a minute, and returns its trimmed standard
// output. A tool that fails or is missing gives an empty or partial string, and the comparisons
// that use it then fail.
QString exifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString tagOf(const QString& path, const QString& tag)
{
    // -s3 and -n ask for the bare value, so Orientation is compared as the number 6.
    return exifTool({QStringLiteral("-s3"), QStringLiteral("-n"), QLatin1Char('-') + tag, path});
}

// The picture of a file as a viewer shows it: its orientation applied.
QImage shownPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// Lossless JPEG pieces through the real program: a turned, tagged JPEG whose sides are no
// block multiples, beside a PNG that is cut as usual.
class LosslessSplitTest : public QObject {
    Q_OBJECT
private slots:
    void turnedTaggedJpeg_piecesShowItsPartsAndKeepItsTags();
    void losslessWithAnotherFormat_isAUsageError();
};

void LosslessSplitTest::turnedTaggedJpeg_piecesShowItsPartsAndKeepItsTags()
{
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // 203 = 8 × 25 + 3 and 157 = 8 × 19 + 5, so neither side falls on a whole 8-pixel block.
    const QString photo = box.writeImage(QStringLiteral("photo.jpg"), 203, 157, "JPEG");
    exifTool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
              QStringLiteral("-Artist=Lossless Tester"), QStringLiteral("-Orientation#=6"), photo});
    box.writeImage(QStringLiteral("flat.png"), 40, 30);

    // Both files go into one run: the message checks below show the JPEG cut on its blocks while
    // flat.png is encoded as usual.
    const Outcome outcome = runPantilo({"--split", "--lossless", "--verbose", "-r", "2", "-c", "2",
                                        "-o", "out", "photo.jpg", "flat.png"},
                                       box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.err.contains(QStringLiteral("cut on its blocks into columns of")),
             qPrintable(outcome.err));
    QVERIFY(outcome.err.contains(QStringLiteral("(the first: flat.png) are encoded as usual")));
    const QImage shown = shownPicture(photo);
    // Orientation 6 is a quarter turn, so the stored 203 × 157 picture shows as 157 × 203.
    QCOMPARE(shown.size(), QSize(157, 203));
    int width = 0;
    int height = 0;
    // Pieces 1 to 4 form a 2 × 2 grid as shown. Pieces 1 and 2 make the first row and 1 and 3 the
    // first column, and each piece must keep both tags.
    for (int n = 1; n <= 4; ++n) {
        const QString piece = box.path(QStringLiteral("out/photo_000%1.jpg").arg(n));
        QCOMPARE(tagOf(piece, QStringLiteral("Orientation")), QStringLiteral("6"));
        QCOMPARE(tagOf(piece, QStringLiteral("Artist")), QStringLiteral("Lossless Tester"));
        const QImage part = shownPicture(piece);
        if (n <= 2)
            width += part.width(); // the first row, as shown
        if (n % 2 == 1)
            height += part.height(); // the first column
    }
    QCOMPARE(QSize(width, height), shown.size()); // no pixel lost at the partial blocks
    // The PNG is cut into four pieces as well, and its fourth piece is a .jpg file.
    QVERIFY(QFile::exists(box.path(QStringLiteral("out/flat_0004.jpg"))));
}

void LosslessSplitTest::losslessWithAnotherFormat_isAUsageError()
{
    SandBox box;
    box.writeImage(QStringLiteral("photo.jpg"), 64, 64, "JPEG");
    const Outcome outcome =
        runPantilo({"--split", "--lossless", "-f", "png", "-r", "2", "-c", "2", "photo.jpg"},
                   box.path(), box.path());
    // Exit code 2 marks the usage error, and no piece may be written before it.
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.err.contains(QStringLiteral("--lossless makes JPEG pieces")));
    QVERIFY(!QFile::exists(box.path(QStringLiteral("photo_0001.png"))));
}

QTEST_GUILESS_MAIN(LosslessSplitTest)
#include "tst_losslesssplit.moc"
