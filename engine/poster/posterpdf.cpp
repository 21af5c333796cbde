/*
 * Produces the poster PDF. writePosterPdf checks the request, opens the picture and lays out the
 * sheets. It then tells the picture how many rows to keep between rows of sheets and checks memory
 * before any output. writePages draws the overview from a reduced copy, then reads each row of
 * sheets once and draws its sheets left to right, turning each image into sRGB first. The
 * QPdfWriter writes through PendingFileDevice into a PendingFile, and a failure kept by the device
 * is raised only after the writer is gone, before the file is committed under pdfPath.
 */
#include "engine/poster/posterpdf.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/stopnow.h"
#include "engine/poster/posterpages.h"
#include "engine/poster/posterpicture.h"
#include "engine/split/piecenames.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>

#include <exception>

namespace pantilo {

namespace {

// Device units of the PDF: a tenth of a point.
constexpr int PdfDotsPerInch = 720;
// The overview's picture is decoded for this many dots per inch on its page.
constexpr double OverviewDotsPerInch = 200;

// The PDF writer's output, written into a PendingFile. A failed write is kept and raised once
// the writer is done, as the writer cannot pass an exception on.
class PendingFileDevice : public QIODevice {
public:
    // Opened write-only at once so the writer finds it ready; only a reference to the PendingFile
    // is kept, so the file must outlive this device.
    explicit PendingFileDevice(PendingFile& file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    // Call only after the writer has been destroyed, so the kept exception leaves from ordinary
    // code rather than from inside the writer.
    void raiseFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

protected:
    // The device is write-only; reads always fail.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // After a failure every later write is refused, so the kept exception stays the first one
        // and nothing lands after a gap.
        if (m_failure)
            return -1;
        try {
            m_file.write(data, size);
            return size;
        } catch (...) {
            // Kept rather than thrown, since the exception cannot pass through the PDF writer.
            m_failure = std::current_exception();
            return -1;
        }
    }

private:
    PendingFile& m_file;
    std::exception_ptr m_failure;
};

// How far the pixels of a row of sheets reach into those of the row below.
int rowsOverlapping(const PosterLayout& layout)
{
    // Compares each sheet's bottom with the top of the first sheet of the row below it, at index
    // (row + 1) * columns. For example, bottom 1099 and below's top 1000 give 1099 + 1 - 1000 =
    // 100 rows. A single row of sheets gives 0.
    int rows = 0;
    for (const PosterSheet& sheet : layout.sheets) {
        if (sheet.row + 1 < layout.rows) {
            const PosterSheet& below = layout.sheets[size_t((sheet.row + 1) * layout.columns)];
            rows = std::max(rows, sheet.sourcePixels.bottom() + 1 - below.sourcePixels.top());
        }
    }
    return rows;
}

// The pixels in sRGB, the colours the PDF's images are taken to have.
QImage inSrgb(QImage pixels, const QByteArray& iccProfile)
{
    const QImage::Format format = pixels.format();
    // A picture without a profile, and a grey one, are passed on as they are.
    if (iccProfile.isEmpty() || format == QImage::Format_Grayscale8
        || format == QImage::Format_Grayscale16)
        return pixels;
    const QColorSpace profile = QColorSpace::fromIccProfile(iccProfile);
    // A profile that cannot be read, or one already sRGB, needs no conversion.
    if (!profile.isValid() || profile == QColorSpace(QColorSpace::SRgb))
        return pixels;
    if (pixels.depth() != 32) // the conversion takes whole colours
        pixels.convertTo(pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    pixels.setColorSpace(profile);
    pixels.convertToColorSpace(QColorSpace::SRgb);
    return pixels;
}

// The picture's name as the pages show it: a byte that is no UTF-8 and a control character
// each as the replacement character.
QString shownName(const QString& picturePath)
{
    // Only the file name is shown, not its folder.
    QString name = QFileInfo(picturePath).fileName();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t code = name.at(i).unicode();
        // Covers C0 controls, DEL and the C1 controls 0x80 to 0x9f.
        if (escapedByteAt(name, i) >= 0 || code < 0x20 || (code >= 0x7f && code <= 0x9f))
            name[i] = QChar::ReplacementCharacter;
    }
    return name;
}

// Checks for a stop before each page, so a requested stop ends the run between pages. The first
// page needs no newPage, as the writer starts with one.
void startPage(QPdfWriter& writer, bool first)
{
    if (stopNowRequested())
        throw DecodingStopped();
    if (!first && !writer.newPage())
        throw RuntimeError(PathFileAccessError);
}

void writePages(QPdfWriter& writer, PosterPicture& picture, const PosterLayout& layout,
                const QString& pictureName)
{
    QPainter painter;
    if (!painter.begin(&writer))
        throw RuntimeError(PathFileAccessError);
    // 720 / 25.4 ≈ 28.35 device units per millimetre; the scale makes the painter's unit the
    // millimetre that PosterPages expects.
    const double dotsPerMm = PdfDotsPerInch / 25.4;
    painter.scale(dotsPerMm, dotsPerMm);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PosterPages pages(painter, layout, dotsPerMm, pictureName);
    // About 7.87 dots per mm of page. An A4 page of 210 × 297 mm gives a bound of about 1654 ×
    // 2339 pixels.
    const QSize overviewBound = (layout.pageMm * OverviewDotsPerInch / 25.4).toSize();
    startPage(writer, true);
    // The overview must be read before the first row of sheets, as PosterPicture requires.
    pages.drawOverview(inSrgb(picture.reduced(overviewBound), picture.iccProfile()));
    for (int row = 0; row < layout.rows; ++row) {
        std::vector<QRect> parts;
        for (int column = 0; column < layout.columns; ++column)
            parts.push_back(layout.sheets[size_t(row * layout.columns + column)].sourcePixels);
        // A whole row is read before any of its pages, since sheetPixels hands out each part of
        // the row read last only once.
        picture.readSheetRow(parts);
        for (int column = 0; column < layout.columns; ++column) {
            startPage(writer, false);
            pages.drawSheet(layout.sheets[size_t(row * layout.columns + column)],
                            inSrgb(picture.sheetPixels(column), picture.iccProfile()));
        }
    }
    painter.end();
}

} // namespace

PosterLayout writePosterPdf(const QString& picturePath, const PosterRequest& request,
                            const QString& pdfPath)
{
    // The request is checked before the picture is opened, so a bad request decodes nothing.
    const QString problem = posterRequestProblem(request);
    if (!problem.isEmpty())
        throw RuntimeError(InvalidPropertyValue, problem);
    PosterPicture picture(picturePath);
    const PosterLayout layout = layOutPoster(picture.size(), request);
    picture.setRowsOverlapping(rowsOverlapping(layout));
    picture.guardSheetPixels(layout.sheets.front().sourcePixels.size()); // the largest
    const QString pictureName = shownName(picturePath);

    // The pending file is opened on the folder that pdfPath is in.
    PendingFile file;
    file.open(QFileInfo(pdfPath).absolutePath());
    PendingFileDevice device(file);
    {
        QPdfWriter writer(&device);
        writer.setCreator(QStringLiteral("Pantilo"));
        writer.setTitle(pictureName);
        // Must match PdfDotsPerInch, or the millimetre scale in writePages would be wrong.
        writer.setResolution(PdfDotsPerInch);
        // No margins, so the painter's origin is the page's top left.
        writer.setPageLayout(QPageLayout(
            QPageSize(layout.paper.pageSize),
            layout.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        writePages(writer, picture, layout, pictureName);
    }
    device.raiseFailure();
    // Reached only when neither the pages nor the device failed.
    file.commit(pdfPath);
    return layout;
}

QString posterPdfPath(const QString& outputFolder, const QString& baseName,
                      const QSet<QString>& written, bool keepExisting)
{
    const QString stem = pieceStem(outputFolder, baseName);
    QString path = stem + QStringLiteral(".pdf");
    // The first free name wins. If "x.pdf" was already written this run, "x (2).pdf" is tried,
    // then "x (3).pdf", and so on.
    for (int copy = 2; written.contains(path) || (keepExisting && pathExists(path)); ++copy)
        path = stem + QStringLiteral(" (%1).pdf").arg(copy);
    return path;
}

} // namespace pantilo
