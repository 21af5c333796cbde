/*
 * Checks the poster layout engine through its free functions. parsePaper and parseLengthMm turn
 * typed text into a paper and into millimetres, layOutPoster fits a picture's pixels onto a grid
 * of sheets for a PosterRequest, and sheetLabel and posterSummary name the result. Each data slot
 * gives one case per row, and its test slot compares the layout's turn, grid, dots per inch and
 * per-sheet source pixels with numbers traced by hand. Requests that cannot give a poster must
 * throw a RuntimeError numbered InvalidPropertyValue, with a reason in its description.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/poster/paper.h"
#include "engine/poster/posterlayout.h"

#include <QTest>

using namespace pantilo;

// Registered so that QTest data columns can hold these types, as QFETCH and QTEST need.
Q_DECLARE_METATYPE(pantilo::PosterSize)
Q_DECLARE_METATYPE(pantilo::SheetTurn)

class PosterLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void paper_data();
    void paper();
    void length_data();
    void length();
    void layout_data();
    void layout();
    void sheetsCoverThePictureOnce();
    void refused_data();
    void refused();
    void label_data();
    void label();
    void summary_data();
    void summary();
};

namespace {

// Each builder fills the fields of one kind of size, and the other fields keep PosterSize's
// defaults.
PosterSize ofSheets(int columns, int rows)
{
    PosterSize size;
    size.kind = PosterSize::Kind::Sheets;
    size.columns = columns;
    size.rows = rows;
    return size;
}

PosterSize ofWidth(double widthMm)
{
    PosterSize size;
    size.kind = PosterSize::Kind::Width;
    size.widthMm = widthMm;
    return size;
}

PosterSize ofDpi(double dotsPerInch)
{
    PosterSize size;
    size.kind = PosterSize::Kind::Dpi;
    size.dotsPerInch = dotsPerInch;
    return size;
}

// Every layout test builds its request here. The paper text must be one that parsePaper accepts,
// because the optional is dereferenced unchecked. Glue strip and margin default to 8 mm and 5 mm,
// the figures the millimetre traces in layout_data assume.
PosterRequest requestOf(const QString& paper, const PosterSize& size, double glueMm = 8,
                        double marginMm = 5)
{
    PosterRequest request;
    request.paper = *parsePaper(paper);
    request.size = size;
    request.glueMm = glueMm;
    request.marginMm = marginMm;
    return request;
}

} // namespace

void PosterLayoutTest::paper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSizeF>("portraitMm");
    QTest::addColumn<SheetTurn>("turn");

    // Names come back in their canonical case whatever case is typed. portraitMm is always the
    // upright width × height in mm, and a turn after the comma fixes the sheet's way up; without
    // one the turn is Either.
    QTest::newRow("A4, either way")
        << "A4" << true << "A4" << QSizeF(210, 297) << SheetTurn::Either;
    QTest::newRow("lower case, landscape")
        << "a3,landscape" << true << "A3" << QSizeF(297, 420) << SheetTurn::Landscape;
    QTest::newRow("blanks, portrait")
        << " Letter , Portrait " << true << "Letter" << QSizeF(215.9, 279.4) << SheetTurn::Portrait;
    QTest::newRow("largest") << "A0" << true << "A0" << QSizeF(841, 1189) << SheetTurn::Either;
    QTest::newRow("tabloid") << "TABLOID" << true << "Tabloid" << QSizeF(279.4, 431.8)
                             << SheetTurn::Either;
    QTest::newRow("legal") << "legal" << true << "Legal" << QSizeF(215.9, 355.6)
                           << SheetTurn::Either;
    // Refused: papers parsePaper does not know, an empty text, a turn that is no turn, two turns,
    // and a trailing comma with nothing after it.
    for (const char* unknown : {"A7", "B5", "", "A4,sideways", "A4,portrait,landscape", "A4,"})
        QTest::newRow(qPrintable(QStringLiteral("refused: '%1'").arg(QLatin1String(unknown))))
            << unknown << false << QString() << QSizeF() << SheetTurn::Either;
}

void PosterLayoutTest::paper()
{
    QFETCH(QString, text);
    QFETCH(bool, known);
    const std::optional<Paper> paper = parsePaper(text);
    // On refusal there is nothing more to compare, and the other columns hold placeholders.
    QCOMPARE(paper.has_value(), known);
    if (!known)
        return;
    QTEST(paper->name, "name");
    QTEST(paper->portraitMm, "portraitMm");
    QTEST(paper->turn, "turn");
}

void PosterLayoutTest::length_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("millimetres"); // -1: refused

    // Each unit converts to mm. One inch is 25.4 mm, so 40in is 1016 mm, and a point is 1/72 in,
    // so 72pt is 25.4 mm.
    QTest::newRow("millimetres") << "8mm" << 8.0;
    QTest::newRow("metres") << "1.2m" << 1200.0;
    QTest::newRow("inches") << "40in" << 1016.0;
    QTest::newRow("centimetres") << "2cm" << 20.0;
    QTest::newRow("points") << "72pt" << 25.4;
    QTest::newRow("blanks and capitals") << " 0.5 CM " << 5.0;
    QTest::newRow("no whole part") << ".5cm" << 5.0;
    QTest::newRow("zero") << "0mm" << 0.0;
    // A bare number, a bare unit, any sign, an exponent, a decimal comma, infinity, an unknown or
    // doubled unit and two decimal points are all refused.
    for (const char* refused :
         {"8", "mm", "-8mm", "8 furlongs", "1e3mm", "8,5mm", "infmm", "8mmm", "1.2.3cm", "+8mm"})
        QTest::newRow(qPrintable(QStringLiteral("refused: '%1'").arg(QLatin1String(refused))))
            << refused << -1.0;
}

void PosterLayoutTest::length()
{
    QFETCH(QString, text);
    QFETCH(double, millimetres);
    const std::optional<double> parsed = parseLengthMm(text);
    // A value of 0 must still parse; only the negative marker means refusal.
    QCOMPARE(parsed.has_value(), millimetres >= 0);
    if (parsed)
        QVERIFY2(qAbs(*parsed - millimetres) < 1e-9, qPrintable(QString::number(*parsed)));
}

// A4 with 5 mm margins and an 8 mm strip: the picture area is 192 × 274 mm upright (steps of
// 184 × 266 mm), 279 × 187 mm sideways (steps of 271 × 179 mm).
void PosterLayoutTest::layout_data()
{
    // Each row checks one sheet, picked by its row-major sheetIndex, through the whole pixels it
    // takes from the picture.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<PosterSize>("size");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSize>("sheets"); // columns × rows
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("sheetIndex");
    QTest::addColumn<QRect>("sourcePixels");
    QTest::addColumn<double>("glueMm");

    // 2 × 2 upright holds 376 × 540 mm, sideways 550 × 366 mm: upright prints larger.
    QTest::newRow("2 x 2 sheets, the larger way up")
        << QSize(1000, 1000) << "A4" << ofSheets(2, 2) << false << QSize(2, 2) << 25.4 / 0.376 << 1
        << QRect(489, 0, 511, 729) << 8.0;
    // Traced: the 1000 px square fits 376 mm across and 540 mm down, so 0.376 mm per pixel, or
    // 25.4/0.376 ≈ 67.6 dpi. Sheet 1 starts one 184 mm step across, 184/0.376 ≈ 489.4 px, so from
    // pixel 489, and its 274 mm area holds ≈ 728.7 px, so 729 rows. Sheet 2 starts 266/0.376 ≈
    // 707.4 px down and keeps the 293 rows left.
    QTest::newRow("lower sheet starts a step down")
        << QSize(1000, 1000) << "A4" << ofSheets(2, 2) << false << QSize(2, 2) << 25.4 / 0.376 << 2
        << QRect(0, 707, 511, 293) << 8.0;
    // Three rows give 806 mm (2 × 266 + 274), which fixes 806/3000 mm per pixel. The picture is
    // then about 268.7 mm wide: more than one column's 192 mm but within two columns' 376 mm. So
    // only 2 of the 4 columns asked for are used.
    QTest::newRow("sheets asked for but not needed are left out")
        << QSize(1000, 3000) << "A4" << ofSheets(4, 3) << false << QSize(2, 3) << 25.4 / 0.806 * 3
        << 5 << QRect(684, 1980, 316, 1020) << 8.0;
    // 500 × 250 mm: 3 × 1 upright, 2 × 2 sideways.
    QTest::newRow("width, fewer sheets upright")
        << QSize(2000, 1000) << "A4" << ofWidth(500) << false << QSize(3, 1) << 101.6 << 2
        << QRect(1472, 0, 528, 1000) << 8.0;
    // 254 × 762 mm on A3 sideways (402 × 274 mm area, steps of 266 mm down).
    QTest::newRow("dpi on sheets fixed sideways")
        << QSize(1000, 3000) << "A3,landscape" << ofDpi(100) << true << QSize(1, 3) << 100.0 << 2
        << QRect(0, 2094, 1000, 906) << 8.0;
    // 300 mm across 3000 px is 0.1 mm per pixel, or 254 dpi. Two upright columns hold 376 mm, and
    // sheet 1 starts one 184 mm step in, at pixel 1840. The fixed turn in the paper text keeps the
    // sheets upright.
    QTest::newRow("width on sheets fixed upright")
        << QSize(3000, 1000) << "A4,portrait" << ofWidth(300) << false << QSize(2, 1) << 254.0 << 1
        << QRect(1840, 0, 1160, 1000) << 8.0;
    // 16.9 × 8.5 mm fits one sheet either way: upright.
    QTest::newRow("picture smaller than one sheet")
        << QSize(200, 100) << "A4" << ofDpi(300) << false << QSize(1, 1) << 300.0 << 0
        << QRect(0, 0, 200, 100) << 8.0;
    // 600 × 150 mm: 4 × 1 upright, 3 × 1 sideways.
    QTest::newRow("wide poster, fewer sheets sideways")
        << QSize(4000, 1000) << "A4" << ofWidth(600) << true << QSize(3, 1) << 169.333 << 2
        << QRect(3613, 0, 387, 1000) << 8.0;
    // With no glue strip neighbouring sheets share no pixels, and the two sheets split the 1920 px
    // at 960.
    QTest::newRow("no glue strip") << QSize(1920, 1000) << "A4,portrait" << ofWidth(384) << false
                                   << QSize(2, 1) << 127.0 << 1 << QRect(960, 0, 960, 1000) << 0.0;
}

void PosterLayoutTest::layout()
{
    QFETCH(QSize, picture);
    QFETCH(QString, paper);
    QFETCH(PosterSize, size);
    QFETCH(QSize, sheets);
    QFETCH(double, dpi);
    QFETCH(int, sheetIndex);
    QFETCH(double, glueMm);
    // The margin stays at its 5 mm default.
    const PosterLayout layout = layOutPoster(picture, requestOf(paper, size, glueMm));
    QTEST(layout.landscape(), "landscape");
    QCOMPARE(QSize(layout.columns, layout.rows), sheets);
    QCOMPARE(int(layout.sheets.size()), sheets.width() * sheets.height());
    QVERIFY2(qAbs(layout.dotsPerInch() - dpi) < 0.01,
             qPrintable(QString::number(layout.dotsPerInch())));
    // Compared exactly, so posterMm must be derived as pixels × mmPerPixel.
    QCOMPARE(layout.posterMm.width(), picture.width() * layout.mmPerPixel);
    const PosterSheet& sheet = layout.sheets.at(size_t(sheetIndex));
    // Sheets are stored row by row, so index = row × columns + column.
    QCOMPARE(sheet.row * layout.columns + sheet.column, sheetIndex);
    QTEST(sheet.sourcePixels, "sourcePixels");
    // The pixels cover the sheet's part of the poster, by less than a pixel more.
    const QRectF placed = layout.placedPixelsMm(sheet);
    const QRectF kept = layout.keptMm(sheet);
    // The 1e-6 mm slack absorbs rounding in the mm arithmetic. The second check lets the whole
    // pixels overhang the kept area by at most one pixel on each side.
    QVERIFY(placed.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(kept));
    QVERIFY(
        kept.adjusted(-layout.mmPerPixel, -layout.mmPerPixel, layout.mmPerPixel, layout.mmPerPixel)
            .contains(placed));
    // The kept part must also lie on the page.
    QVERIFY(QRectF(QPointF(0, 0), layout.pageMm).contains(kept));
}

// The parts the sheets show without their glue strips tile the poster exactly.
void PosterLayoutTest::sheetsCoverThePictureOnce()
{
    // Odd pixel counts on A5 with the default glue and margin keep the figures from coming out
    // round.
    const PosterLayout layout = layOutPoster(QSize(3001, 2003), requestOf("A5", ofSheets(3, 4)));
    const QSizeF step = layout.stepMm();
    double shownArea = 0;
    for (const PosterSheet& sheet : layout.sheets) {
        const bool lastColumn = sheet.column + 1 == layout.columns;
        const bool lastRow = sheet.row + 1 == layout.rows;
        // A sheet shows one step of the poster before its neighbour takes over; the last column
        // and row show whatever remains.
        const double width = lastColumn ? sheet.posterMm.width() : step.width();
        const double height = lastRow ? sheet.posterMm.height() : step.height();
        QVERIFY(width > 0 && height > 0);
        // Inner sheets hold one step plus the glue strip that repeats the neighbour's edge.
        if (!lastColumn)
            QCOMPARE(sheet.posterMm.width(), step.width() + layout.glueMm);
        shownArea += width * height;
    }
    const double posterArea = layout.posterMm.width() * layout.posterMm.height();
    // The relative tolerance of one millionth covers rounding in the summed products.
    QVERIFY2(qAbs(shownArea - posterArea) < 1e-6 * posterArea,
             qPrintable(QString::number(shownArea)));
}

void PosterLayoutTest::refused_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<PosterSize>("size");
    QTest::addColumn<double>("glueMm");
    QTest::addColumn<double>("marginMm");
    QTest::addColumn<QString>("reason");

    // Each reason is a fragment that the error's description must contain.
    QTest::newRow("glue strip wider than the area")
        << QSize(100, 100) << "A6" << ofSheets(2, 2) << 90.0 << 5.0 << "leave no room";
    QTest::newRow("margin wider than the sheet")
        << QSize(100, 100) << "A6" << ofSheets(2, 2) << 8.0 << 60.0 << "leave no room";
    QTest::newRow("negative glue")
        << QSize(100, 100) << "A4" << ofSheets(1, 1) << -1.0 << 5.0 << "cannot be negative";
    QTest::newRow("no sheets across")
        << QSize(100, 100) << "A4" << ofSheets(0, 2) << 8.0 << 5.0 << "1 or more";
    // 100 × 11 asks for 1100 sheets, which is refused as too many.
    QTest::newRow("too many sheets asked for")
        << QSize(100, 100) << "A4" << ofSheets(100, 11) << 8.0 << 5.0 << "at most";
    QTest::newRow("no width") << QSize(100, 100) << "A4" << ofWidth(0) << 8.0 << 5.0 << "width";
    QTest::newRow("no dpi") << QSize(100, 100) << "A4" << ofDpi(0) << 8.0 << 5.0 << "dots per inch";
    QTest::newRow("picture without pixels")
        << QSize(0, 100) << "A4" << ofDpi(100) << 8.0 << 5.0 << "no pixels";
    // At 1 dpi, 100000 px is about 2.54 km, far more A4 sheets than allowed. A width of 1e300 mm
    // is refused with the same reason.
    QTest::newRow("poster of too many sheets")
        << QSize(100000, 100000) << "A4" << ofDpi(1) << 8.0 << 5.0 << "sheets of A4";
    QTest::newRow("huge width") << QSize(100, 100) << "A4" << ofWidth(1e300) << 8.0 << 5.0
                                << "sheets of A4";
}

void PosterLayoutTest::refused()
{
    QFETCH(QSize, picture);
    QFETCH(QString, paper);
    QFETCH(PosterSize, size);
    QFETCH(double, glueMm);
    QFETCH(double, marginMm);
    QFETCH(QString, reason);
    // If layOutPoster returns at all, the row fails. Exceptions of other types are not caught
    // here.
    try {
        layOutPoster(picture, requestOf(paper, size, glueMm, marginMm));
        QFAIL("laid out");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidPropertyValue));
        QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
    }
}

void PosterLayoutTest::label_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");

    // Columns are lettered like spreadsheet columns: 0 to 25 are A to Z, 26 is AA, 701 is ZZ and
    // 702 is AAA. Rows count from 1.
    QTest::newRow("first") << 0 << 0 << "A1";
    QTest::newRow("second column, second row") << 1 << 1 << "B2";
    QTest::newRow("last single letter") << 25 << 0 << "Z1";
    QTest::newRow("first double letter") << 26 << 9 << "AA10";
    QTest::newRow("last double letter") << 701 << 0 << "ZZ1";
    QTest::newRow("first triple letter") << 702 << 0 << "AAA1";
}

void PosterLayoutTest::label()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QTEST(sheetLabel(column, row), "label");
}

void PosterLayoutTest::summary_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<PosterSize>("size");
    QTest::addColumn<QString>("summary");

    // Sizes are printed in cm to one decimal and the dpi rounded. 1000 px at 0.376 mm is 37.6 cm
    // at 67.55 dpi, shown as 68. 200 × 100 px at 300 dpi is 16.9 × 8.5 mm, so 1.7 × 0.8 cm. One
    // sheet takes the singular, and the turn named is the one the layout chose.
    QTest::newRow("several sheets")
        << QSize(1000, 1000) << "A4" << ofSheets(2, 2)
        << QStringLiteral("2 × 2 sheets of A4 portrait, 37.6 × 37.6 cm, 68 dpi");
    QTest::newRow("one sheet") << QSize(200, 100) << "Letter" << ofDpi(300)
                               << QStringLiteral(
                                      "1 × 1 sheet of Letter portrait, 1.7 × 0.8 cm, 300 dpi");
    QTest::newRow("sideways") << QSize(4000, 1000) << "A4" << ofWidth(600)
                              << QStringLiteral(
                                     "3 × 1 sheets of A4 landscape, 60.0 × 15.0 cm, 169 dpi");
}

void PosterLayoutTest::summary()
{
    QFETCH(QSize, picture);
    QFETCH(QString, paper);
    QFETCH(PosterSize, size);
    // Default glue and margin.
    QTEST(posterSummary(layOutPoster(picture, requestOf(paper, size))), "summary");
}

// Runs with a core application only; nothing in these tests draws.
QTEST_GUILESS_MAIN(PosterLayoutTest)
#include "tst_posterlayout.moc"
