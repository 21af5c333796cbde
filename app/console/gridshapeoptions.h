/*
 * Declares the options that shape the grid beyond its counts. A caller adds them to a parser
 * through list() and passes this same struct to readGridShape, which looks up their values through
 * these objects.
 */
#pragma once

#include "engine/host/splitoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace pantilo {

// The split options that shape the grid beyond its counts: its edge, a sprite sheet's
// margin and spacing, padded pieces' background, blank pieces skipped, slides of one size.
struct GridShapeCommandOptions {
    // It has no default value, so parser.isSet tells whether it was given, and SplitOptions.edge
    // otherwise stays empty.
    QCommandLineOption edge{
        QStringLiteral("edge"),
        QStringLiteral("What the grid does with the pixels its cells do not divide evenly: drop "
                       "(leave them out; the default with --rows and --columns), spread (rows "
                       "and columns only: cells differ by at most 1 px), keep (the last column "
                       "and row hold them; the default with --tile), pad (full-size pieces, "
                       "filled beyond the picture) or centre (leave out equal strips on either "
                       "side)."),
        QStringLiteral("EDGE")};
    // It is refused unless --edge pad is given; readEdge accepts anything QColor::fromString can
    // read.
    QCommandLineOption background{
        QStringLiteral("background"),
        QStringLiteral("Colour that fills padded pieces beyond the picture, as a name or "
                       "#RRGGBB (with --edge pad; default: transparent PNG, white otherwise)."),
        QStringLiteral("COLOUR")};
    // With its default "0", value() returns "0" when the option is not given, so readSheet always
    // parses it; it must be at most 65500.
    QCommandLineOption margin{QStringLiteral("margin"),
                              QStringLiteral("Leave out M px along every side of the picture "
                                             "(a sprite sheet's border; default 0)."),
                              QStringLiteral("M"), QStringLiteral("0")};
    // Any positive value needs --tile; like the margin, it defaults to "0" and is at most 65500.
    QCommandLineOption spacing{QStringLiteral("spacing"),
                               QStringLiteral("Leave out S px between neighbouring pieces (a "
                                              "sprite sheet's gaps; with --tile; default 0)."),
                               QStringLiteral("S"), QStringLiteral("0")};
    // A flag without a value: on its own it sets the blank tolerance to 0.
    QCommandLineOption skipBlank{
        QStringLiteral("skip-blank"),
        QStringLiteral("Write no blank piece (all transparent, or all of one colour): its "
                       "number stays unused.")};
    // When given, it overrides --skip-blank, and its value must be from 0 to 255.
    QCommandLineOption skipBlankTolerance{
        QStringLiteral("skip-blank-tolerance"),
        QStringLiteral("A piece whose colours are all within T levels (0 to 255; default 0) "
                       "of one colour in each channel counts as blank; gives --skip-blank."),
        QStringLiteral("T")};
    // Parsed by slideSizeOfText, and it needs --rows and --columns. It is refused with --overlap,
    // --edge, --margin or --lossless.
    QCommandLineOption fit{
        QStringLiteral("fit"),
        QStringLiteral("Slides of exactly W x H px: each picture is scaled down to cover "
                       "--rows x --columns of them and cut where --anchor says."),
        QStringLiteral("WxH")};
    // Only read when --fit is given; given without it, it is an error.
    QCommandLineOption anchor{
        QStringLiteral("anchor"),
        QStringLiteral("The part of the picture --fit keeps when its shape differs: centre (the "
                       "default), top, bottom, left or right."),
        QStringLiteral("ANCHOR")};

    QList<QCommandLineOption> list() const
    {
        // The order here is the order in which the options are handed to the caller.
        return {edge, background, margin, spacing, skipBlank, skipBlankTolerance, fit, anchor};
    }
};

// Puts the parsed values into options (whose grid is already read); the reason when a value
// is unusable or the options do not go together.
QString readGridShape(const QCommandLineParser& parser, const GridShapeCommandOptions& shape,
                      SplitOptions& options);

} // namespace pantilo
