/*
 * Checks writePosterPdf end to end. Each case writes a picture in one of several formats, lays it
 * out as a PDF poster, and inspects the result with pdfinfo, pdftoppm, pdftotext and qpdf. The
 * first page holds an overview with the poster's summary and the picture. Each later page is one
 * sheet, compared after shrinking with the part of the picture the layout says it shows, glue
 * strips included. Other slots check that refusals, a full disk and a stop request leave any
 * earlier file as it was, and that names whose bytes are not UTF-8 still work.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/stopnow.h"
#include "engine/poster/posterpages.h"
#include "engine/poster/posterpdf.h"
#include "tests/support/errornumbers.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/smallfilesystem.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

using namespace pantilo;

Q_DECLARE_METATYPE(pantilo::PosterSize)

class PosterPdfTest : public QObject {
    Q_OBJECT

private slots:
    void sheetsShowThePicture_data();
    void sheetsShowThePicture();
    void refusedPictureWritesNothing_data();
    void refusedPictureWritesNothing();
    void fullDiskKeepsTheOldFile();
    void stopWritesNothing();
    void nameOfBytesThatAreNoUtf8();
};

namespace {

// The dots per inch the pages are rendered at for comparing.
constexpr int RenderDpi = 60;
// Mean difference of a channel (0 to 255) still taken as the same picture: the PDF holds
// its pixels as JPEG, and the renderer smooths them.
constexpr double SamePicture = 5;

// Smooth everywhere (so that the PDF's JPEG and the renderer keep it well), yet every few
// pixels of a shift change it: blue waves 120 px long across and down.
QImage patternPicture(const QSize& size)
{
    // Red rises across and green rises down, so any shift shows. Blue holds the waves at 128 ±
    // 110, which stays within 0 to 255.
    QImage picture(size, QImage::Format_RGB32);
    const double wave = 2 * M_PI / 120;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y,
                             qRgb(x * 255 / size.width(), y * 255 / size.height(),
                                  int(128 + 110 * std::sin(x * wave) * std::sin(y * wave))));
    return picture;
}

// Waits up to two minutes. A failed run is logged and gives empty output, which the later checks
// see as no text, no size or no pages.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qWarning() << program << arguments << process.readAllStandardError();
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// pdfinfo's "Page size:" as points, and its page count.
QSizeF pdfPageSize(const QByteArray& info)
{
    // If pdfinfo printed no size, the result is an empty QSizeF, and the page-size checks then
    // fail.
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch match = size.match(QString::fromUtf8(info));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

int pdfPageCount(const QByteArray& info)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+([0-9]+)"));
    // With no match the captured text is empty, so the count is 0.
    return pages.match(QString::fromUtf8(info)).captured(1).toInt();
}

QList<QImage> renderedPages(const QString& pdf, const QString& folder)
{
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(RenderDpi), QStringLiteral("-png"), pdf,
         folder + QStringLiteral("/page")});
    QList<QImage> pages;
    const QDir dir(folder);
    // The page files are read back in name order, which the checks take as page order.
    for (const QString& name :
         dir.entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pages << QImage(dir.filePath(name)).convertToFormat(QImage::Format_RGB32);
    return pages;
}

// Compared at a third of the size, so that the renderer's and the scaler's different
// smoothing of sharp edges does not count.
double meanDifference(const QImage& rendered, const QImage& expected)
{
    // Sizes that differ, or a page that did not load, count as entirely different.
    if (rendered.size() != expected.size() || rendered.isNull())
        return 255;
    const QSize small = (rendered.size() / 3).expandedTo(QSize(1, 1));
    const QImage one = rendered.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage other = expected.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 sum = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            sum +=
                qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    }
    // Mean absolute difference per channel, on the 0 to 255 scale.
    return double(sum) / (3.0 * one.width() * one.height());
}

QRect renderedRect(const QRectF& mm)
{
    // At 60 dpi one mm is about 2.36 pixels.
    const double dotsPerMm = RenderDpi / 25.4;
    // Rects of one size in mm are as many pixels wherever they lie.
    const QPointF topLeft = mm.topLeft() * dotsPerMm;
    // Only the corner is rounded. The size is truncated from the mm size alone, so 10 mm is always
    // 23 pixels (23.6 cut down).
    return QRect(QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
                 QSize(int(mm.width() * dotsPerMm), int(mm.height() * dotsPerMm)));
}

// The millimetres of the page that rendered pixels cover.
QRectF renderedMm(const QRect& rendered)
{
    const double dotsPerMm = RenderDpi / 25.4;
    // Converting the whole pixels back to mm makes the expected pixels cover exactly the area that
    // was rendered, not the requested mm.
    return QRectF(QPointF(rendered.topLeft()) / dotsPerMm, QSizeF(rendered.size()) / dotsPerMm);
}

// The picture's pixels in source (a rectangle in pixels, not whole ones), scaled to target.
QImage expectedPixels(const QImage& shown, const QRectF& source, const QSize& target)
{
    // Copies the whole pixels around the fractional source, scales them by the target's factor,
    // then cuts the target out at the scaled fraction. For example, x 10.4 to 20.4 scaled by 3
    // copies pixels 10 to 20 (11 wide), scales them to 33 wide and cuts 30 from offset 1.2,
    // rounded to 1.
    const QRect whole = source.toAlignedRect();
    const double scale = target.width() / source.width();
    const QImage scaled = shown.copy(whole).scaled((QSizeF(whole.size()) * scale).toSize(),
                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPointF offset = (source.topLeft() - QPointF(whole.topLeft())) * scale;
    return scaled.copy(QRect(offset.toPoint(), target));
}

// The picture as the rendered sheet should show it in the pixels of renderedRect(onPageMm).
QImage expectedPart(const QImage& shown, const PosterLayout& layout, const PosterSheet& sheet,
                    const QRectF& onPageMm)
{
    const QRect target = renderedRect(onPageMm);
    const QRectF targetMm = renderedMm(target);
    // The kept area shows the poster from sheet.posterMm's corner on. So page mm map to poster mm
    // by their offset from the kept area's corner, then to picture pixels by dividing by mm per
    // pixel.
    const QPointF posterMm =
        sheet.posterMm.topLeft() + (targetMm.topLeft() - layout.keptMm(sheet).topLeft());
    return expectedPixels(shown,
                          QRectF(posterMm / layout.mmPerPixel, targetMm.size() / layout.mmPerPixel),
                          target.size());
}

// The overview's picture in the first sheet's cell, below its label: the rendered pixels and
// the picture's there.
std::pair<QImage, QImage> overviewCell(const QImage& page, const QImage& shown,
                                       const PosterLayout& layout)
{
    // The overview shows the whole poster shrunk by scale. The first cell is one poster step at
    // that scale, clipped to the picture, with 1 mm trimmed at the sides and bottom and 9 mm at
    // the top.
    const QRectF overview = PosterPages::overviewPictureMm(layout);
    const double scale = overview.width() / layout.posterMm.width();
    const QRectF cellMm = QRectF(overview.topLeft(), layout.stepMm() * scale)
                              .intersected(overview)
                              .adjusted(1, 9, -1, -1);
    const QRect target = renderedRect(cellMm);
    const QRectF targetMm = renderedMm(target).translated(-overview.topLeft());
    // Page mm inside the overview become picture pixels once divided by the overview's scale and
    // by mm per pixel.
    const double pixelsPerMm = 1 / (scale * layout.mmPerPixel);
    const QRectF source(targetMm.topLeft() * pixelsPerMm, targetMm.size() * pixelsPerMm);
    return {page.copy(target), expectedPixels(shown, source, target.size())};
}

// A part of the kept area, away from its edges and the glue strips' lines.
QRectF innerMm(const QRectF& mm)
{
    // 1.5 mm on each side is about 3.5 rendered pixels.
    return mm.adjusted(1.5, 1.5, -1.5, -1.5);
}

QStringList pageTexts(const QString& pdf)
{
    // pdftotext separates pages with a form feed, so index 0 is the overview and index n is sheet
    // n.
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
        .split(QLatin1Char('\f'));
}

// Glue and margin keep PosterRequest's own defaults.
PosterRequest requestOf(const QString& paper, const PosterSize& size)
{
    PosterRequest request;
    request.paper = *parsePaper(paper);
    request.size = size;
    return request;
}

// Both widthMm and dotsPerInch are set to value, so one helper serves either kind; the kind says
// which applies.
PosterSize sized(PosterSize::Kind kind, double value, int columns = 0, int rows = 0)
{
    PosterSize size;
    size.kind = kind;
    size.widthMm = value;
    size.dotsPerInch = value;
    size.columns = columns;
    size.rows = rows;
    return size;
}

enum class Source { Jpeg, GrayJpeg, TurnedJpeg, Png, Bmp, AdobeRgbJpeg };

// Writes the picture to path in the source's form; the picture as shown.
QImage writeSource(const QImage& picture, Source source, const QString& path)
{
    using namespace jpegfixture;
    // Returns what a correct reader should show, which differs from the written picture where the
    // file's form changes it.
    switch (source) {
    case Source::Jpeg:
        write(path, encode(picture, Layout::Colour444, 95));
        return picture;
    case Source::GrayJpeg: // shown as the decoder gives it
        write(path, encode(picture, Layout::Gray, 95));
        // Gray drops the colour, so the expected picture is the file as Qt reads it back, not the
        // original.
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    case Source::TurnedJpeg: // stored turned a quarter to the left, shown upright
        // The pixels are stored turned, and the orientation tag tells readers to turn them back,
        // so the expected picture is the original.
        write(path,
              withOrientation(
                  encode(picture.transformed(QTransform().rotate(-90)), Layout::Colour444, 95), 6));
        return picture;
    case Source::AdobeRgbJpeg: {
        const QColorSpace adobe(QColorSpace::AdobeRgb);
        write(path, encode(picture, Layout::Colour444, 95, adobe.iccProfile()));
        // The same pixel values taken as Adobe RGB and converted to sRGB, which is the expected
        // look once the embedded profile is honoured.
        QImage inSrgb = picture;
        inSrgb.setColorSpace(adobe);
        return inSrgb.convertedToColorSpace(QColorSpace::SRgb);
    }
    case Source::Png:
        picture.save(path, "PNG");
        return picture;
    case Source::Bmp:
        picture.save(path, "BMP");
        return picture;
    }
    // Reached only for values outside the enum.
    return {};
}

} // namespace

// Registered for the source column; it follows the enum it names.
Q_DECLARE_METATYPE(Source)

void PosterPdfTest::sheetsShowThePicture_data()
{
    // lowDpi says whether the overview must warn that the print is below 150 dpi.
    QTest::addColumn<Source>("source");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<PosterSize>("size");
    QTest::addColumn<QSize>("sheets");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("lowDpi");

    using Kind = PosterSize::Kind;
    // landscape is checked against the PDF's page shape, so it also shows that the pages are
    // written turned.
    QTest::newRow("JPEG on 3 x 2 sheets, upright")
        << Source::Jpeg << QSize(900, 700) << "A4" << sized(Kind::Sheets, 0, 3, 2) << QSize(3, 2)
        << false << true;
    QTest::newRow("PNG by width on sheets sideways")
        << Source::Png << QSize(1200, 500) << "A5,landscape" << sized(Kind::Width, 400)
        << QSize(3, 2) << true << true;
    QTest::newRow("BMP by dpi on Letter, fewer sheets sideways")
        << Source::Bmp << QSize(600, 900) << "Letter" << sized(Kind::Dpi, 60) << QSize(1, 3) << true
        << true;
    // 1 × 2 sideways prints it 50 cm high, upright 33 cm.
    QTest::newRow("gray JPEG on Tabloid, larger sideways")
        << Source::GrayJpeg << QSize(800, 1000) << "Tabloid" << sized(Kind::Sheets, 0, 1, 2)
        << QSize(1, 2) << true << true;
    QTest::newRow("JPEG stored turned")
        << Source::TurnedJpeg << QSize(700, 500) << "A5" << sized(Kind::Sheets, 0, 2, 1)
        << QSize(2, 1) << false << true;
    QTest::newRow("JPEG with another colour profile")
        << Source::AdobeRgbJpeg << QSize(500, 400) << "A6" << sized(Kind::Width, 180) << QSize(2, 2)
        << true << true;
    // At 300 dpi the small picture needs no low-dpi warning.
    QTest::newRow("picture smaller than one sheet")
        << Source::Png << QSize(300, 200) << "A4" << sized(Kind::Dpi, 300) << QSize(1, 1) << false
        << false;
}

// Each sheet shows its part of the picture at the poster's scale, its glue strips repeat the
// neighbours' edges, the labels come row by row, and the file is sound.
void PosterPdfTest::sheetsShowThePicture()
{
    QFETCH(Source, source);
    QFETCH(QSize, picture);
    QFETCH(QString, paper);
    QFETCH(PosterSize, size);
    QFETCH(QSize, sheets);
    QFETCH(bool, landscape);
    QFETCH(bool, lowDpi);
    // The source name holds a non-ASCII letter and quotes, which must reach the sheet labels
    // unchanged.
    QTemporaryDir folder;
    const QString sourcePath = folder.filePath(QStringLiteral("Bäume \"1\".pic"));
    const QImage shown = writeSource(patternPicture(picture), source, sourcePath);
    const QString pdf = folder.filePath(QStringLiteral("poster.pdf"));

    const PosterLayout layout = writePosterPdf(sourcePath, requestOf(paper, size), pdf);
    QCOMPARE(QSize(layout.columns, layout.rows), sheets);
    const QByteArray info = run(QStringLiteral("pdfinfo"), {pdf});
    // One overview page comes before the sheets.
    QCOMPARE(pdfPageCount(info), sheets.width() * sheets.height() + 1);
    // The writer gives the page whole points: within a point of the paper.
    const QSizeF points = pdfPageSize(info);
    // mm to points, at 72 points per inch.
    const QSizeF paperPoints = layout.pageMm * 72 / 25.4;
    QCOMPARE(points.width() > points.height(), landscape);
    QVERIFY2(qAbs(points.width() - paperPoints.width()) < 1
                 && qAbs(points.height() - paperPoints.height()) < 1,
             info.constData());
    // qpdf --check prints a report when it succeeds, and run gives empty output when it fails.
    QVERIFY(!run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isEmpty());

    const QList<QImage> pages = renderedPages(pdf, folder.path());
    QCOMPARE(pages.size(), int(layout.sheets.size()) + 1);
    const QStringList texts = pageTexts(pdf);
    // The overview carries the same text that posterSummary gives.
    QVERIFY(texts[0].contains(posterSummary(layout)));
    QCOMPARE(texts[0].contains(QStringLiteral("Below 150 dpi")), lowDpi);
    const auto [overviewShown, overviewExpected] = overviewCell(pages[0], shown, layout);
    const double overviewDifference = meanDifference(overviewShown, overviewExpected);
    QVERIFY2(overviewDifference < SamePicture, qPrintable(QString::number(overviewDifference)));
    for (const PosterSheet& sheet : layout.sheets) {
        // The overview is page 0, and the sheets follow row by row from page 1.
        const int number = sheet.row * layout.columns + sheet.column + 1;
        const QImage& page = pages[number];
        const QRectF inner = innerMm(layout.keptMm(sheet));
        const double shownDifference = meanDifference(page.copy(renderedRect(inner)),
                                                      expectedPart(shown, layout, sheet, inner));
        QVERIFY2(shownDifference < SamePicture, qPrintable(QString::number(shownDifference)));
        // The label gives the sheet's letter-number name, the file's name and the sheet's place in
        // the count.
        const QString label = QStringLiteral("%1 Bäume \"1\".pic sheet %2 of %3")
                                  .arg(sheetLabel(sheet.column, sheet.row))
                                  .arg(number)
                                  .arg(layout.sheets.size());
        // simplified joins words that pdftotext splits across lines or extra spaces.
        QVERIFY2(texts[number].simplified().contains(label), qPrintable(texts[number]));
        // The strips beyond the dashed lines are the neighbours' edges.
        const QSizeF step = layout.stepMm();
        // Each strip starts 1 mm past the step, beyond the dashed line, and ends 1 mm short of the
        // glue strip's far edge; it spans only inner's length.
        QRectF rightStrip(layout.keptMm(sheet).left() + step.width() + 1, inner.top(),
                          layout.glueMm - 2, inner.height());
        QRectF lowerStrip(inner.left(), layout.keptMm(sheet).top() + step.height() + 1,
                          inner.width(), layout.glueMm - 2);
        // The last column and the last row have no strip to check, and neighbour 0 marks that.
        const bool hasRight = sheet.column + 1 < layout.columns;
        const bool hasBelow = sheet.row + 1 < layout.rows;
        const std::pair<QRectF, int> strips[] = {
            {rightStrip, hasRight ? number + 1 : 0},
            {lowerStrip, hasBelow ? number + layout.columns : 0}};
        for (const auto& [strip, neighbour] : strips) {
            if (neighbour == 0)
                continue;
            // The neighbour starts one step further on, so moving the strip back a step gives the
            // same part of the poster on the neighbour's page.
            const QPointF back =
                strip == rightStrip ? QPointF(step.width(), 0) : QPointF(0, step.height());
            // Both show the same part of the picture, as the sheets' own pixels do.
            const PosterSheet& next = layout.sheets[size_t(neighbour - 1)];
            const QRectF edge = strip.translated(-back);
            // Each page is measured against the picture rather than against the other, and the
            // worse difference counts.
            const double difference =
                std::max(meanDifference(page.copy(renderedRect(strip)),
                                        expectedPart(shown, layout, sheet, strip)),
                         meanDifference(pages[neighbour].copy(renderedRect(edge)),
                                        expectedPart(shown, layout, next, edge)));
            QVERIFY2(difference < SamePicture, qPrintable(QString::number(difference)));
        }
    }
}

void PosterPdfTest::refusedPictureWritesNothing_data()
{
    QTest::addColumn<QByteArray>("sourceBytes"); // empty: no file at all
    QTest::addColumn<double>("glueMm");
    QTest::addColumn<QString>("outputFolder"); // under the test's folder
    QTest::addColumn<int>("error");

    const QByteArray jpeg =
        jpegfixture::encode(patternPicture(QSize(300, 200)), jpegfixture::Layout::Colour420);
    // A missing source or output folder gives FileNotFound, a cut-off JPEG or plain words give
    // InvalidPicture, and a 300 mm strip on A5 is refused by the layout.
    QTest::newRow("missing picture") << QByteArray() << 8.0 << "" << int(FileNotFound);
    QTest::newRow("damaged picture") << jpeg.left(400) << 8.0 << "" << int(InvalidPicture);
    QTest::newRow("not a picture") << QByteArray("just words") << 8.0 << "" << int(InvalidPicture);
    QTest::newRow("glue strip too wide") << jpeg << 300.0 << "" << int(InvalidPropertyValue);
    QTest::newRow("missing output folder") << jpeg << 8.0 << "gone/" << int(FileNotFound);
}

// A picture or request that cannot give a poster leaves the file that was there as it was.
void PosterPdfTest::refusedPictureWritesNothing()
{
    QFETCH(QByteArray, sourceBytes);
    QFETCH(double, glueMm);
    QFETCH(QString, outputFolder);
    QTemporaryDir folder;
    const QString sourcePath = folder.filePath(QStringLiteral("picture.jpg"));
    // An empty column means no source file is written at all.
    if (!sourceBytes.isEmpty())
        QVERIFY(jpegfixture::write(sourcePath, sourceBytes));
    const QString pdf = folder.filePath(outputFolder + QStringLiteral("picture.pdf"));
    // An old poster is planted only where the output folder exists.
    if (outputFolder.isEmpty())
        QVERIFY(jpegfixture::write(pdf, "the old poster"));
    PosterRequest request =
        requestOf(QStringLiteral("A5"), sized(PosterSize::Kind::Sheets, 0, 2, 2));
    request.glueMm = glueMm;

    QTEST(errorNumberOf([&] { writePosterPdf(sourcePath, request, pdf); }), "error");
    // Hidden files are listed too, so a leftover temporary file fails the count.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.contains(QStringLiteral("picture.pdf")), outputFolder.isEmpty());
    // Only the source, if written, and the old poster, if planted, may remain.
    QCOMPARE(left.size(), int(!sourceBytes.isEmpty()) + int(outputFolder.isEmpty()));
    if (outputFolder.isEmpty()) {
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the old poster"));
    }
}

// A full output folder, or a full temporary folder while a row of sheets waits there: the
// disk-full error, and the old poster stays.
void PosterPdfTest::fullDiskKeepsTheOldFile()
{
    // Saved so that TMPDIR can be put back after each pass.
    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    for (const bool temporaryFull : {false, true}) {
        // A 48k file system is mounted afresh for each pass, and mounting it needs root.
        SmallFileSystem small("48k");
        QVERIFY2(small.isMounted(), "a small file system is mounted as root");
        // The test folder is made before TMPDIR changes, so it lies on the normal disk with the
        // source.
        QTemporaryDir folder;
        const QString sourcePath = folder.filePath(QStringLiteral("picture.jpg"));
        QVERIFY(jpegfixture::write(sourcePath,
                                   jpegfixture::encode(patternPicture(QSize(1600, 1200)),
                                                       jpegfixture::Layout::Colour444, 95)));
        // The first pass writes the PDF onto the small disk. The second writes it beside the
        // source while temporary files go to the small disk.
        const QString pdf =
            (temporaryFull ? folder.path() : small.path()) + QStringLiteral("/picture.pdf");
        QVERIFY(jpegfixture::write(pdf, "the old poster"));
        // In this pass, sheets waiting in the temporary folder are what fill the small disk.
        if (temporaryFull)
            qputenv("TMPDIR", QFile::encodeName(small.path()));
        const int error = errorNumberOf([&] {
            writePosterPdf(sourcePath,
                           requestOf(QStringLiteral("A6"), sized(PosterSize::Kind::Dpi, 300)), pdf);
        });
        // Restored before any check, because a failing QCOMPARE returns and would otherwise leave
        // TMPDIR on the small disk.
        qputenv("TMPDIR", temporaryBefore);
        QCOMPARE(error, int(DiskFull));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the old poster"));
        // Only the old poster may stay on the small disk: no partial PDF and no temporary files.
        QCOMPARE(QDir(small.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 temporaryFull ? 0 : 1);
    }
}

void PosterPdfTest::stopWritesNothing()
{
    QTemporaryDir folder;
    const QString sourcePath = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(patternPicture(QSize(400, 300)).save(sourcePath, "PNG"));
    const QString pdf = folder.filePath(QStringLiteral("picture.pdf"));
    // Set before writing, so that decoding the picture is stopped and throws DecodingStopped.
    requestStopNow();
    QVERIFY_THROWS_EXCEPTION(
        DecodingStopped,
        writePosterPdf(sourcePath,
                       requestOf(QStringLiteral("A4"), sized(PosterSize::Kind::Sheets, 0, 2, 2)),
                       pdf));
    // Cleared so that later tests are not stopped.
    clearStopNow();
    // No PDF at all, not even a partial one.
    QVERIFY(!QFile::exists(pdf));
}

// The picture opens and the PDF takes the name's very bytes; the pages show the byte as the
// replacement character.
void PosterPdfTest::nameOfBytesThatAreNoUtf8()
{
    QTemporaryDir folder;
    // The stem ends in bytes that are not valid UTF-8. nativePath and pathFromNative carry such a
    // name as bytes.
    const QByteArray stem = nativePath(folder.path()) + "/caf\xe9\x01";
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly)
            && patternPicture(QSize(300, 200)).save(&buffer, "PNG"));
    // Written under a plain name, then renamed to the raw-byte name through the C library's
    // rename.
    QVERIFY(jpegfixture::write(folder.filePath(QStringLiteral("plain.png")), png));
    QCOMPARE(::rename(QFile::encodeName(folder.filePath(QStringLiteral("plain.png"))).constData(),
                      (stem + ".png").constData()),
             0);

    writePosterPdf(pathFromNative(stem + ".png"),
                   requestOf(QStringLiteral("A6"), sized(PosterSize::Kind::Dpi, 100)),
                   pathFromNative(stem + ".pdf"));
    const QString plainPdf = folder.filePath(QStringLiteral("plain.pdf"));
    // Renamed to a plain name so that pdftotext gets an ordinary path.
    QCOMPARE(::rename((stem + ".pdf").constData(), QFile::encodeName(plainPdf).constData()), 0);
    const QStringList texts = pageTexts(plainPdf);
    // Each of the two bytes that are not UTF-8 shows as a replacement character in the sheet
    // label.
    QVERIFY2(
        texts.value(1).simplified().contains(QStringLiteral("caf\uFFFD\uFFFD.png sheet 1 of 1")),
        qPrintable(texts.value(1)));
}

QTEST_MAIN(PosterPdfTest)
#include "tst_posterpdf.moc"
