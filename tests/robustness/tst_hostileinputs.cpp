/*
 * Feeds disguised, damaged, oversized and non-regular files to a split run, each placed between
 * two ordinary pictures, and checks how each one ends. An entry may end in pieces, in one report
 * at the decode step, or in one report at the write step when the grid outgrows the picture. Each
 * data row holds the entry's name and bytes, the grid, the output format, an Outcome, and for
 * refusals the expected error and the decoded size a guard must refuse. The add helpers fill these
 * columns in the order that entry_endsInPiecesOrAReport fetches them. Every run must still end
 * with "Done." and write the neighbours' pieces.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/imageguard.h"
#include "engine/platform/nativepath.h"
#include "tests/robustness/hostilefiles.h"
#include "tests/support/specialfiles.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QImageReader>
#include <QTest>

using namespace pantilo;

namespace {

// How an entry must end.
enum Outcome {
    Pieces,          // every piece written, nothing reported
    Refused,         // one report at step 150 with the expected error, no piece
    PiecesOrRefused, // damaged data: either of the two, the decoder decides
    CellsRefused,    // the grid is larger than the picture: one report at the write step
};

// A 40 × 40 picture in four quadrants, so a 2 × 2 grid gives 20 × 20 pieces whose centres can be
// checked against quadrantColour.
QImage sample()
{
    return hostile::quadrants(40, 40);
}

// Valid rows use a 2 × 2 grid so the quadrant check at the end of the test applies. An error of 0
// and a claim of 0 mean none.
void addValidRow(const char* tag, const QString& name, const QByteArray& bytes)
{
    QTest::newRow(tag) << name << bytes << 2 << 2 << true << int(Pieces) << 0 << qint64(0);
}

// Adds five rows per format: cut to 10% and to 50%, and bit-flipped with seeds 1 to 3. The decoder
// may recover or refuse, so each row accepts either ending.
void addDamagedRows(const char* format, const QString& name, const QByteArray& valid)
{
    const QByteArray prefix = QByteArray(format) + ' ';
    QTest::newRow(prefix + "cut after the header")
        << name << hostile::truncated(valid, 0.1) << 2 << 2 << true << int(PiecesOrRefused) << 0
        << qint64(0);
    QTest::newRow(prefix + "cut in half") << name << hostile::truncated(valid, 0.5) << 2 << 2
                                          << true << int(PiecesOrRefused) << 0 << qint64(0);
    for (quint32 seed = 1; seed <= 3; ++seed)
        QTest::newRow(prefix + "bit-flipped " + QByteArray::number(seed))
            << name << hostile::bitFlipped(valid, seed, 8) << 2 << 2 << true << int(PiecesOrRefused)
            << 0 << qint64(0);
}

// A 1 × 1 grid is enough, because a refused entry leaves no piece at all and gets one
// InvalidPicture report at step 150.
void addBrokenRow(const char* tag, const QString& name, const QByteArray& bytes)
{
    QTest::newRow(tag) << name << bytes << 1 << 1 << true << int(Refused) << int(InvalidPicture)
                       << qint64(0);
}

// A single cell keeps large valid inputs to one piece. With cells at 1, the quadrant check is
// skipped.
void addFullRow(const char* tag, const QString& name, const QByteArray& bytes)
{
    QTest::newRow(tag) << name << bytes << 1 << 1 << true << int(Pieces) << 0 << qint64(0);
}

void addUndecidedRow(const char* tag, const QString& name, const QByteArray& bytes)
{
    QTest::newRow(tag) << name << bytes << 1 << 1 << true << int(PiecesOrRefused) << 0 << qint64(0);
}

// Each bound of the data a declared size needs, one byte under it (refused) and at it
// (made of meaningless data, so the decoder decides; or a valid picture, which must pass).
void addDataBoundRows()
{
    // 800 blocks of a sequential scan need 800 bits.
    addBrokenRow("jpeg one byte under its data bound", "under.jpg", hostile::jpegWithData(800, 99));
    // 800 bits are 100 bytes, so this row has exactly enough data, but the data is meaningless;
    // the row above is one byte short.
    addUndecidedRow("jpeg at its data bound", "at.jpg", hostile::jpegWithData(800, 100));
    // A flat 2001 × 999 picture compresses to the least data its size allows, which puts its DC
    // scans at the bound, yet it must pass.
    QImage flat(2001, 999, QImage::Format_RGB32);
    flat.fill(qRgb(90, 100, 110));
    addFullRow("flat progressive jpeg: its DC scans at the bound", "flat.jpg",
               hostile::encoded(flat, "JPEG", true));
    // 10 rows of 1 + 3000 bytes, 30010 bytes: deflate makes at most 30 × 1032 of 30 bytes.
    addBrokenRow("png one byte under its data bound", "under.png",
                 hostile::pngWithData(1000, 10, 29));
    // 30 bytes can inflate to at most 30 × 1032 = 30960 bytes, which covers the 30010 needed. 29
    // bytes give at most 29928, so the row above is refused.
    addUndecidedRow("png at its data bound", "at.png", hostile::pngWithData(1000, 10, 30));
    // A black picture is as dense as deflate gets, so a bound any tighter would refuse these valid
    // files.
    addFullRow("png as dense as deflate gets", "dense.png", hostile::blackPng(1501, 999));
    addFullRow("interlaced png as dense as deflate gets", "denseinterlaced.png",
               hostile::blackPng(1501, 999, true));
    // 256 × 128 pixels in 3-bit codes of at most 4096 pixels: 98304 bits, 3 bytes.
    addBrokenRow("gif one byte under its data bound", "under.gif",
                 hostile::gifWithData(256, 128, 2));
    // The same 256 × 128 picture as the refused row, one step more of data, so the pair brackets
    // the bound.
    addUndecidedRow("gif at its data bound", "at.gif", hostile::gifWithData(256, 128, 3));
    // Rows of 40 pixels of 3 bytes need no padding.
    const QByteArray bmp = hostile::encoded(sample(), "BMP");
    // A 40-pixel row is 120 bytes, a multiple of 4, so the file ends exactly at the pixel data and
    // chopping one byte falls under the bound.
    addValidRow("bmp at its data bound", "at.bmp", bmp);
    addBrokenRow("bmp one byte under its data bound", "under.bmp", bmp.chopped(1));
}

// Expects OutOfMemory and carries the decoded size of the claimed picture, so the test can skip on
// a machine able to hold it.
void addClaimRow(const char* tag, const QString& name, const QByteArray& bytes, QSize size,
                 QImage::Format format)
{
    QTest::newRow(tag) << name << bytes << 1 << 1 << true << int(Refused) << int(OutOfMemory)
                       << decodedPictureBytes(size, format);
}

// For example, base "before", number 2 and ".bmp" give before_0002.bmp, matching the names the run
// writes.
QStringList pieceNames(const QString& base, int count, const QString& extension)
{
    QStringList names;
    for (int number = 1; number <= count; ++number)
        names << QStringLiteral("%1_%2%3").arg(base).arg(number, 4, 10, QChar(u'0')).arg(extension);
    return names;
}

// Each channel may differ by up to 40, which leaves room for lossy encoding of the inputs and
// pieces.
bool near(QRgb a, QRgb b)
{
    constexpr int tolerance = 40;
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class HostileInputsTest : public QObject {
    Q_OBJECT
private slots:
    void entry_endsInPiecesOrAReport_data();
    void entry_endsInPiecesOrAReport();
    void notARegularFile_isRefusedWithoutWaiting_data();
    void notARegularFile_isRefusedWithoutWaiting();

private:
    // Places the entry between two 20 × 20 pictures, so their pieces show that the run reached and
    // went past the entry.
    void placeEntry(SplitRunRig& run, const QString& name, const QByteArray& bytes);
};

void HostileInputsTest::entry_endsInPiecesOrAReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("claimedBytes"); // of a picture the guard must refuse

    const QImage picture = sample();
    const QByteArray png = hostile::encoded(picture, "PNG");
    const QByteArray jpeg = hostile::encoded(picture, "JPEG");
    const QByteArray bmp = hostile::encoded(picture, "BMP");
    const QByteArray gif = hostile::gif({picture});
    const QByteArray png16 =
        hostile::encoded(picture.convertToFormat(QImage::Format_RGBA64), "PNG");
    const QByteArray palettePng =
        hostile::encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG");
    const QByteArray progressive = hostile::encoded(picture, "JPEG", true);
    const QByteArray cmyk = hostile::cmykJpeg(picture);
    // Checks that each encoding really has the trait its row names: 16-bit depth, palette colour
    // type 3, progressive marker 0xC2, four components. Otherwise a row could silently turn into a
    // plain case.
    QCOMPARE(hostile::pngBitDepth(png16), 16);
    QCOMPARE(hostile::pngColourType(palettePng), 3);
    QCOMPARE(hostile::jpegFrameMarker(progressive), 0xc2);
    QCOMPARE(hostile::jpegComponents(cmyk), 4);

    // PNG bytes under a .jpg name, expected to give pieces, so the run must go by the content.
    addValidRow("png named jpg", "disguised.jpg", png);
    addValidRow("16-bit png", "deep.png", png16);
    addValidRow("palette png", "palette.png", palettePng);
    addValidRow("gif", "still.gif", gif);
    // The second frame is turned half round, so the quadrant check passes only if the first frame
    // is split.
    addValidRow("animated gif: the first frame", "moving.gif",
                hostile::gif({picture, picture.mirrored(true, true)}));
    addValidRow("run-length bmp", "rle.bmp", hostile::rle8Bmp(picture));
    addValidRow("top-down bmp", "topdown.bmp", hostile::topDownBmp(picture));
    addValidRow("cmyk jpeg", "cmyk.jpg", cmyk);
    addValidRow("progressive jpeg", "progressive.jpg", progressive);

    addDamagedRows("jpeg", "damaged.jpg", jpeg);
    addDamagedRows("png", "damaged.png", png);
    addDamagedRows("gif", "damaged.gif", gif);
    addDamagedRows("bmp", "damaged.bmp", bmp);

    // Data too short for the size claimed: refused before the size is looked at.
    addBrokenRow("png claiming 1000000 x 1000000", "vast.png",
                 hostile::pngClaiming(1000000, 1000000));
    addBrokenRow("png claiming 64000 x 64000", "claim.png", hostile::pngClaiming(64000, 64000));
    addBrokenRow("16-bit png claiming 64000 x 64000", "claim16.png",
                 hostile::pngClaiming(64000, 64000, 16, 6));
    addBrokenRow("jpeg claiming 64000 x 64000", "claim.jpg", hostile::jpegClaiming(64000, 64000));
    addBrokenRow("progressive jpeg bomb 64250 x 64250", "bomb.jpg",
                 hostile::jpegClaiming(64250, 64250, true));
    addDataBoundRows();

    // Data enough for the size claimed, but more pixels than the machine can hold: the
    // picture would be decoded whole (16-bit PNG is not streamed), so the size guard refuses it.
    addClaimRow("interlaced 16-bit png of 64000 x 64000 with all its data", "vastblack.png",
                hostile::blackPng(64000, 64000, true, true), {64000, 64000}, QImage::Format_RGBX64);

    // A 1 × 1 picture cannot give four cells, and a 1 × 65535 picture has too few columns for two.
    // Both are refused at the write step.
    const QByteArray dot = hostile::encoded(QImage(1, 1, QImage::Format_RGB32), "PNG");
    QImage thin(1, 65535, QImage::Format_RGB32);
    thin.fill(Qt::darkCyan);
    const QByteArray tall = hostile::encoded(thin, "PNG");
    // Both output formats are covered because the write step differs: 168 for BMP, 172 for JPEG.
    QTest::newRow("1 x 1 picture, 2 x 2 grid, bmp")
        << "dot.png" << dot << 2 << 2 << true << int(CellsRefused) << int(InvalidPropertyValue)
        << qint64(0);
    QTest::newRow("1 x 1 picture, 2 x 2 grid, jpeg")
        << "dot.png" << dot << 2 << 2 << false << int(CellsRefused) << int(InvalidPropertyValue)
        << qint64(0);
    QTest::newRow("1 x 65535 picture, 2 x 2 grid")
        << "tall.png" << tall << 2 << 2 << true << int(CellsRefused) << int(InvalidPropertyValue)
        << qint64(0);
    // Three rows of one column give pieces of 1 × 21845, so the same tall picture passes once the
    // grid fits it.
    QTest::newRow("1 x 65535 picture, 3 rows")
        << "tall.png" << tall << 3 << 1 << true << int(Pieces) << 0 << qint64(0);
}

void HostileInputsTest::placeEntry(SplitRunRig& run, const QString& name, const QByteArray& bytes)
{
    run.box.writeFile(name, bytes);
    run.host.entries << run.box.writeImage(QStringLiteral("before.png"), 20, 20)
                     << run.box.path(name)
                     << run.box.writeImage(QStringLiteral("after.png"), 20, 20);
}

void HostileInputsTest::entry_endsInPiecesOrAReport()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(bool, bmp);
    QFETCH(int, outcome);
    QFETCH(int, error);
    QFETCH(qint64, claimedBytes);
    // Where the decoded picture fits this machine, the guard lets it through and the Refused
    // expectation cannot hold, so the row is skipped.
    if (claimedBytes > 0 && pictureFitsInMemory(claimedBytes, availableMemoryBytes()))
        QSKIP("this machine can hold the claimed picture, so the guard lets it through");

    SplitRunRig run;
    run.host.rows = QString::number(rows);
    run.host.columns = QString::number(columns);
    run.host.bmp = bmp;
    placeEntry(run, name, bytes);
    run.start();

    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    const int cells = rows * columns;
    const QString extension = bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    // Takes the name up to its first dot, for example claim16.png gives claim16, which is the base
    // of the entry's piece names.
    const QString base = name.section(u'.', 0, 0);
    QStringList expected = pieceNames(QStringLiteral("before"), cells, extension)
                           + pieceNames(QStringLiteral("after"), cells, extension);
    // Each text recorded with a report must name this entry and not a neighbour.
    for (const QString& barText : run.reportBarTexts)
        QCOMPARE(barText, QStringLiteral("Processing: ") + name);

    // Only PiecesOrRefused reads this, so the decoder's own choice picks which branch checks the
    // row.
    const bool refused = !run.dialogs.errorReports().isEmpty();
    if (outcome == Pieces || (outcome == PiecesOrRefused && !refused)) {
        QCOMPARE(run.dialogs.errorReports(), QStringList());
        expected += pieceNames(base, cells, extension);
    } else if (outcome == CellsRefused) {
        // Every cell fails alike at the write step: one report for the entry.
        QCOMPARE(run.reportSteps(), QStringList{bmp ? "168" : "172"});
        QCOMPARE(run.reportDescriptions(), QStringList{standardDescription(error)});
    } else {
        // Covers Refused and PiecesOrRefused entries that were refused. A damaged file must report
        // InvalidPicture, whatever the row's error column holds.
        QCOMPARE(run.reportSteps(), QStringList{"150"});
        QCOMPARE(run.reportDescriptions(),
                 QStringList{standardDescription(outcome == Refused ? error : InvalidPicture)});
    }
    // The neighbours' pieces are expected in every outcome, so a refused entry must not stop the
    // run.
    expected.sort();
    QCOMPARE(run.outputNames(), expected);

    // In 2 × 2 valid rows, piece n must be near quadrantColour(n - 1) at its centre.
    if (outcome == Pieces && cells == 4) { // each piece one quadrant, as stored
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const QImage piece(run.host.outputFolder + u'/'
                               + pieceNames(base, 4, extension)[quadrant]);
            QVERIFY2(near(piece.pixel(piece.width() / 2, piece.height() / 2),
                          hostile::quadrantColour(quadrant)),
                     qPrintable(QStringLiteral("piece %1").arg(quadrant + 1)));
        }
    }
}

void HostileInputsTest::notARegularFile_isRefusedWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder named like a picture") << "folder";
    QTest::newRow("named pipe named like a picture") << "pipe";
    QTest::newRow("link to a named pipe") << "link to a pipe";
    QTest::newRow("socket named like a picture") << "socket";
    QTest::newRow("/dev/zero itself") << "/dev/zero";
    QTest::newRow("link to /dev/zero") << "device";
}

// Reported at once as a picture that cannot be read, before any tag work (which reads the
// file's EXIF); the rest of the list is split.
void HostileInputsTest::notARegularFile_isRefusedWithoutWaiting()
{
    QFETCH(QString, kind);
    SplitRunRig run;
    QString path = kind;
    // A leading slash marks a path used as it stands. Every other kind is made by makeSpecialFile
    // at odd.jpg.
    if (!kind.startsWith(u'/')) {
        path = run.box.path(QStringLiteral("odd.jpg"));
        QVERIFY(makeSpecialFile(kind, nativePath(path)));
    }
    const QString after = run.box.writeImage(QStringLiteral("after.png"), 20, 20);
    run.host.entries << path << after;

    run.start(); // a pipe nobody writes to, or /dev/zero, would keep a reader for good

    QCOMPARE(run.reportSteps(), QStringList{"150"});
    QCOMPARE(run.reportDescriptions(), QStringList{standardDescription(InvalidPicture)});
    // The one report must name the odd path itself.
    QVERIFY(run.dialogs.errorReports().first().contains(path));
    QCOMPARE(run.outputNames().size(), 6);
    // Only after.png reaches the tag work, which shows that the odd entry was refused before its
    // EXIF was read.
    QCOMPARE(run.recorder.sources, QStringList{after});
    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
}

QTEST_GUILESS_MAIN(HostileInputsTest)
#include "tst_hostileinputs.moc"
