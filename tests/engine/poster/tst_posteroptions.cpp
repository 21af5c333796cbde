/*
 * Checks that readPosterOptions turns the six typed poster options into a PosterRequest, or into a
 * problem message. Each row gives the texts in the order paper, pages, width, dpi, glue and
 * margin, and an empty text means that option was not given. Good rows compare the size's kind,
 * its value, and the glue and margin in mm. Bad rows compare only the start of the problem text.
 */
#include "engine/poster/posteroptions.h"

#include <QTest>

using namespace pantilo;

class PosterOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

// Columns: the options typed (paper, pages, width, dpi, glue, margin), then what they give:
// the size's kind and its value (columns × rows as columns * 1000 + rows), the glue and the
// margin in mm, or the start of the problem.
void PosterOptionsTest::read_data()
{
    // Failing rows fill the result columns with zeros, and only the problem column is read for
    // them.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("glueMm");
    QTest::addColumn<double>("marginMm");
    QTest::addColumn<QString>("problem");

    // Kinds are held as ints so that the data table needs no registered enum type.
    const int sheets = int(PosterSize::Kind::Sheets);
    const int width = int(PosterSize::Kind::Width);
    const int dpi = int(PosterSize::Kind::Dpi);
    QTest::newRow("paper alone: 2 x 2, 8 mm, 5 mm")
        << QStringList{"A4", "", "", "", "", ""} << sheets << 2002.0 << 8.0 << 5.0 << "";
    QTest::newRow("pages") << QStringList{"a3,landscape", "3x2", "", "", "", ""} << sheets << 3002.0
                           << 8.0 << 5.0 << "";
    // Lengths take any unit the length parser knows: 1.2m is 1200 mm, 1cm is 10 mm and 0.25in is
    // 6.35 mm.
    QTest::newRow("width, glue and margin")
        << QStringList{"Letter", "", "1.2m", "", "1cm", "0.25in"} << width << 1200.0 << 10.0 << 6.35
        << "";
    QTest::newRow("dpi") << QStringList{"A4", "", "", "150.5", "", ""} << dpi << 150.5 << 8.0 << 5.0
                         << "";
    QTest::newRow("no glue strip")
        << QStringList{"A4", "", "", "", "0mm", ""} << sheets << 2002.0 << 0.0 << 5.0 << "";
    // The problem starts with the option's name and the text given, as in --poster: 'B5'.
    QTest::newRow("unknown paper") << QStringList{"B5", "", "", "", "", ""} << 0 << 0.0 << 0.0
                                   << 0.0 << "--poster: 'B5' is no paper";
    // Pages and width together are refused, because only one way of sizing may be given.
    QTest::newRow("two sizes") << QStringList{"A4", "2x2", "1m", "", "", ""} << 0 << 0.0 << 0.0
                               << 0.0 << "give one of";
    // Pages need the columns × rows form, so a single number is refused.
    QTest::newRow("pages not counts")
        << QStringList{"A4", "3", "", "", "", ""} << 0 << 0.0 << 0.0 << 0.0 << "--pages: '3'";
    QTest::newRow("no sheets") << QStringList{"A4", "0x2", "", "", "", ""} << 0 << 0.0 << 0.0 << 0.0
                               << "the sheets across and down";
    QTest::newRow("width without unit") << QStringList{"A4", "", "120", "", "", ""} << 0 << 0.0
                                        << 0.0 << 0.0 << "--poster-width: '120'";
    QTest::newRow("zero width") << QStringList{"A4", "", "0cm", "", "", ""} << 0 << 0.0 << 0.0
                                << 0.0 << "the poster's width";
    QTest::newRow("dpi not a number")
        << QStringList{"A4", "", "", "lots", "", ""} << 0 << 0.0 << 0.0 << 0.0 << "--dpi: 'lots'";
    QTest::newRow("glue without unit")
        << QStringList{"A4", "", "", "", "8", ""} << 0 << 0.0 << 0.0 << 0.0 << "--glue: '8'";
    QTest::newRow("margin negative") << QStringList{"A4", "", "", "", "", "-1mm"} << 0 << 0.0 << 0.0
                                     << 0.0 << "--print-margin: '-1mm'";
    // A 5 cm margin is refused on A6 as too large for the paper.
    QTest::newRow("margin fills the paper")
        << QStringList{"A6", "", "", "", "", "5cm"} << 0 << 0.0 << 0.0 << 0.0 << "the print margin";
}

void PosterOptionsTest::read()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, problem);
    // The six entries are passed in order as the options' fields.
    const PosterOptions options =
        readPosterOptions({typed[0], typed[1], typed[2], typed[3], typed[4], typed[5]});
    if (!problem.isEmpty()) {
        // startsWith, so only the opening words of the message are fixed.
        QVERIFY2(options.problem.startsWith(problem), qPrintable(options.problem));
        return;
    }
    QVERIFY2(options.problem.isEmpty(), qPrintable(options.problem));
    const PosterSize& size = options.request.size;
    QTEST(int(size.kind), "kind");
    // For sheets this is an int, such as 3002 for 3 × 2, widened to double to compare with the
    // value column.
    const double value = size.kind == PosterSize::Kind::Sheets  ? size.columns * 1000 + size.rows
                         : size.kind == PosterSize::Kind::Width ? size.widthMm
                                                                : size.dotsPerInch;
    QTEST(value, "value");
    QTEST(options.request.glueMm, "glueMm");
    QTEST(options.request.marginMm, "marginMm");
}

QTEST_GUILESS_MAIN(PosterOptionsTest)
#include "tst_posteroptions.moc"
