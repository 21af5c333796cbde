/*
 * Reads the grid-shape options into SplitOptions in three passes: the edge and the pad background,
 * then the sprite sheet's margin and spacing with the blank tolerance, then slides. Each pass
 * returns an empty string when all is well, or else the reason to show. readGridShape stops at the
 * first reason, so each pass sees what the earlier ones filled in: readSlides tests the edge and
 * margin that were already set. It relies on options.grid being read beforehand, because
 * byPieceSize and the counts decide which combinations are refused.
 */
#include "app/console/gridshapeoptions.h"

#include "engine/image/piecegridnotes.h"
#include "engine/split/gridfields.h"

namespace pantilo {

namespace {

constexpr int largestSide = 65500; // of a margin or spacing: the largest picture side
constexpr int largestTolerance = 255;

// The option is named by its last name, such as "invalid value 'x' for --margin (a whole number of
// pixels from 0)".
QString badValue(const QCommandLineParser& parser, const QCommandLineOption& option,
                 const QString& expected)
{
    return QStringLiteral("invalid value '%1' for --%2 (%3)")
        .arg(parser.value(option), option.names().constLast(), expected);
}

// Surrounding spaces are allowed. Text that is not a number, such as "12px", an empty value, a
// negative or anything above largest gives nullopt.
std::optional<int> wholeNumber(const QString& text, int largest)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > largest)
        return std::nullopt;
    return value;
}

QString readEdge(const QCommandLineParser& parser, const GridShapeCommandOptions& shape,
                 SplitOptions& options)
{
    if (parser.isSet(shape.edge)) {
        // A name gridEdgeNamed does not know leaves edge empty, which is refused below.
        options.edge = gridEdgeNamed(parser.value(shape.edge).trimmed());
        if (!options.edge)
            return badValue(parser, shape.edge,
                            QStringLiteral("drop, spread, keep, pad or centre"));
        // Spread is refused with pieces of a size, because it needs row and column counts.
        if (*options.edge == GridEdge::Spread && options.grid.byPieceSize)
            return QStringLiteral("--edge spread needs --rows and --columns, not --tile");
    }
    if (!parser.isSet(shape.background))
        return {};
    // Also refused when no --edge was given, since edge is then empty.
    if (options.edge != GridEdge::Pad)
        return QStringLiteral("--background fills padded pieces: give it with --edge pad");
    options.padBackground = QColor::fromString(parser.value(shape.background).trimmed());
    if (!options.padBackground.isValid())
        return badValue(parser, shape.background,
                        QStringLiteral("a colour name such as white, or #RRGGBB"));
    return {};
}

QString readSheet(const QCommandLineParser& parser, const GridShapeCommandOptions& shape,
                  SplitOptions& options)
{
    // --margin defaults to "0", so it is parsed even when it was not given.
    const std::optional<int> margin = wholeNumber(parser.value(shape.margin), largestSide);
    if (!margin)
        return badValue(parser, shape.margin, QStringLiteral("a whole number of pixels from 0"));
    const std::optional<int> spacing = wholeNumber(parser.value(shape.spacing), largestSide);
    if (!spacing)
        return badValue(parser, shape.spacing, QStringLiteral("a whole number of pixels from 0"));
    // A spacing of 0 is always accepted, and only a positive one needs --tile.
    if (*spacing > 0 && !options.grid.byPieceSize)
        return QStringLiteral("--spacing needs pieces of a size (--tile WxH)");
    options.margin = *margin;
    options.spacing = *spacing;
    // A tolerance takes precedence over --skip-blank, --skip-blank alone means tolerance 0, and
    // with neither blankTolerance is left as it was.
    if (parser.isSet(shape.skipBlankTolerance)) {
        options.blankTolerance =
            wholeNumber(parser.value(shape.skipBlankTolerance), largestTolerance);
        if (!options.blankTolerance)
            return badValue(parser, shape.skipBlankTolerance,
                            QStringLiteral("a whole number from 0 to 255"));
    } else if (parser.isSet(shape.skipBlank)) {
        options.blankTolerance = 0;
    }
    return {};
}

// Slides are exactly their size: nothing may move their grid or grow their pieces.
QString readSlides(const QCommandLineParser& parser, const GridShapeCommandOptions& shape,
                   SplitOptions& options)
{
    // Without --fit, a lone --anchor is the only error.
    if (!parser.isSet(shape.fit)) {
        if (parser.isSet(shape.anchor))
            return QStringLiteral("--anchor places slides: give it with --fit");
        return {};
    }
    const std::optional<QSize> slide = slideSizeOfText(parser.value(shape.fit));
    if (!slide)
        return badValue(parser, shape.fit,
                        QStringLiteral("WIDTHxHEIGHT in whole pixels from 1 to 65500, such as "
                                       "1080x1350"));
    const std::optional<SlideAnchor> anchor =
        slideAnchorNamed(parser.value(shape.anchor).trimmed());
    // Only a given --anchor must name a known anchor; otherwise value_or below picks Centre.
    if (parser.isSet(shape.anchor) && !anchor)
        return badValue(parser, shape.anchor, QStringLiteral("centre, top, bottom, left or right"));
    const GridOptions& grid = options.grid;
    if (grid.byPieceSize)
        return QStringLiteral("--fit needs --rows and --columns, not --tile");
    // The edge and the margin were set by the passes before, which is why this pass runs last.
    if (grid.overlap > 0 || options.edge || options.margin > 0 || options.losslessJpeg)
        return QStringLiteral("--fit makes slides of exactly its size: it cannot be given with "
                              "--overlap, --edge, --margin or --lossless");
    // The counts are read with value(), so this line takes rows and columns as present once
    // byPieceSize is false.
    options.slides = SlideFit{*slide, grid.rows.value(), grid.columns.value(),
                              anchor.value_or(SlideAnchor::Centre)};
    return {};
}

} // namespace

QString readGridShape(const QCommandLineParser& parser, const GridShapeCommandOptions& shape,
                      SplitOptions& options)
{
    // The order of the passes matters, because readSlides and the lossless check below read what
    // earlier passes set.
    QString reason = readEdge(parser, shape, options);
    if (reason.isEmpty())
        reason = readSheet(parser, shape, options);
    if (reason.isEmpty())
        reason = readSlides(parser, shape, options);
    // Tested only once all passes succeed, since blankTolerance and the margin come from
    // readSheet.
    if (reason.isEmpty() && options.losslessJpeg
        && (options.edge || options.margin > 0 || options.blankTolerance))
        return QStringLiteral("--lossless cuts on the picture's blocks: it cannot be given with "
                              "--edge, --margin or --skip-blank");
    return reason;
}

} // namespace pantilo
