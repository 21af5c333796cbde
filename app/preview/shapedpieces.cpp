/*
 * Works out where the preview should draw pieces when the split options move them off the plain
 * grid, and where a poster's sheets fall, each result with a line of text describing it.
 * shapedPieces tries slides first, then a grid shaped by an edge, margin or spacing; otherwise it
 * returns nothing, so the caller keeps its plain grid lines. posterSheets turns a laid-out poster
 * into rectangles with column-and-row labels, and a layout that raises RuntimeError leaves only
 * its reason in the text.
 */
#include "app/preview/shapedpieces.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/piecegridnotes.h"
#include "engine/image/slides/slidelayout.h"

#include <cmath>

namespace pantilo {

namespace {

// More pieces than this are told, not drawn: their lines would fill the picture.
constexpr qint64 MostPiecesDrawn = 2500;

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2 px").arg(size.width()).arg(size.height());
}

QString piecesText(qint64 count, const QString& piece, const QString& pieces)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? piece : pieces);
}

ShapedPieces slidesOf(const SlideFit& fit, const QSize& pictureSize)
{
    ShapedPieces shaped;
    const std::optional<SlideLayout> layout = slideLayout(pictureSize, fit);
    // When no slide layout fits the picture, the text tells why and no pieces are drawn.
    if (!layout) {
        shaped.text = tooSmallForSlides(pictureSize, fit);
        return shaped;
    }
    const QRectF& region = layout->region;
    // The region is shared evenly in floating point, and toAlignedRect widens each cell to whole
    // pixels: with a region 1000 wide and 3 columns, the second cell spans 333.33 to 666.67 and
    // becomes x 333, width 334, overlapping its neighbours by a pixel.
    const double width = region.width() / fit.columns;
    const double height = region.height() / fit.rows;
    for (int row = 0; row < fit.rows; ++row) {
        for (int column = 0; column < fit.columns; ++column)
            shaped.pieces << QRectF(region.x() + column * width, region.y() + row * height, width,
                                    height)
                                 .toAlignedRect();
    }
    shaped.text = QStringLiteral("%1 of %2, scaled to %3 %")
                      .arg(piecesText(qint64(fit.rows) * fit.columns, QStringLiteral("slide"),
                                      QStringLiteral("slides")),
                           sizeText(fit.slide))
                      .arg(std::lround(layout->scale * 100));
    return shaped;
}

// "12 pieces of 512 × 512 px", then what the grid leaves out or pads.
ShapedPieces shapedGridOf(const SplitOptions& options, const QSize& pictureSize)
{
    ShapedPieces shaped;
    // options.grid.counts is dereferenced unchecked; shapedPieces only calls this when it is set.
    const PieceGrid grid = options.shapedGrid(options.grid.counts->pieceGrid());
    const qint64 count = grid.pieceCount(pictureSize);
    const QSize cell = grid.cellSize(pictureSize);
    // With no whole piece or an empty cell, only the left-out note is given and no pieces are
    // listed.
    if (count < 1 || cell.isEmpty()) {
        shaped.text = leftOutNote(grid, pictureSize);
        return shaped;
    }
    QStringList parts{QStringLiteral("%1 of %2")
                          .arg(piecesText(count, QStringLiteral("piece"), QStringLiteral("pieces")),
                               sizeText(cell))};
    for (const QString& note : {leftOutNote(grid, pictureSize), paddingNote(grid, pictureSize)})
        if (!note.isEmpty())
            parts << note;
    shaped.text = parts.join(QStringLiteral(" "));
    // Above 2500 pieces the text is kept but the list stays empty.
    if (count <= MostPiecesDrawn) {
        for (qint64 index = 0; index < count; ++index)
            shaped.pieces << grid.pieceRect(index, pictureSize);
    }
    return shaped;
}

bool shapesTheGrid(const SplitOptions& options)
{
    // Any one of an edge, a margin or spacing is enough to move pieces off the plain cells.
    return options.edge || options.margin > 0 || options.spacing > 0;
}

} // namespace

std::optional<ShapedPieces> shapedPieces(const SplitOptions& options, const QSize& pictureSize)
{
    // Slides take precedence over any grid shaping.
    if (options.slides)
        return slidesOf(*options.slides, pictureSize);
    if (options.grid.counts && shapesTheGrid(options))
        return shapedGridOf(options, pictureSize);
    return std::nullopt;
}

ShapedPieces posterSheets(const PosterRequest& request, const QSize& pictureSize)
{
    ShapedPieces shaped;
    try {
        const PosterLayout layout = layOutPoster(pictureSize, request);
        // Labels are appended in the same order as the pieces, so the two lists stay
        // index-aligned.
        for (const PosterSheet& sheet : layout.sheets) {
            shaped.pieces << sheet.sourcePixels;
            shaped.labels << sheetLabel(sheet.column, sheet.row);
        }
        shaped.text = posterSummary(layout);
        const QString warning = lowResolutionWarning(layout);
        if (!warning.isEmpty())
            shaped.text += QStringLiteral(". ") + warning;
    } catch (const RuntimeError& error) {
        shaped.text = QStringLiteral("No poster: %1").arg(error.description());
    }
    return shaped;
}

} // namespace pantilo
