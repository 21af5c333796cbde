#pragma once

#include "engine/errors/checked.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/image/piecegrid.h"
#include "engine/image/slides/slidelayout.h"
#include "engine/split/gridoptions.h"
#include "engine/split/nametemplate.h"

#include <QColor>
#include <QString>

#include <optional>

namespace pantilo {

// What a split run is asked to do, as typed values. The run asks its host for them at the
// moments it needs them, so that an option the window's user changes while the run yields
// takes effect at once, and the command line hands over what it parsed.
struct SplitOptions {
    GridOptions grid;
    PieceFormat format = PieceFormat::Jpeg;
    // The quality of JPEG pieces, or the error its text raises when it is used.
    Checked<quint8> quality = quint8(85);
    QString outputFolder;
    // False when pieces must not replace files already in the output folder (the command
    // line's --no-clobber); the window replaces them.
    bool replaceExisting = true;
    // False when the pieces are written without the source's metadata.
    bool copyMetadata = true;
    // True when the copy leaves out where the picture was taken: the GPS tags and the
    // location tags of XMP; every other tag is copied.
    bool leaveOutLocation = false;
    // JPEG pieces of JPEG sources cut from the source's compressed blocks, with no decoding
    // and no encoding, on the block lines nearest the grid's; quality does not apply.
    bool losslessJpeg = false;
    // How the pieces are named and numbered: "{base}_{n:4}" from 1, row by row, by default.
    NameTemplate nameTemplate;
    Numbering numbering;
    // Each picture's record of its cut ("<base>.pieces.json") written beside its pieces.
    bool writeManifest = false;
    // What the grid does with the pixels its cells do not divide evenly; none: its own
    // default (Drop for rows × columns, Keep for a piece size).
    std::optional<GridEdge> edge;
    // The background of padded pieces; invalid: transparent for PNG pieces, white for others.
    QColor padBackground;
    // Sprite sheets: the grid lies within the picture less the margin, with the spacing
    // between neighbouring cells.
    int margin = 0;
    int spacing = 0;
    // With a tolerance, blank pieces are not written (see BlankCheck); none: all are.
    std::optional<int> blankTolerance;
    // Each picture scaled and cut to fill the grid's rows × columns slides of one size.
    std::optional<SlideFit> slides;

    // The grid given its edge, margin and spacing.
    PieceGrid shapedGrid(const PieceGrid& grid) const
    {
        const PieceGrid sheet = grid.withMarginAndSpacing(margin, spacing);
        return edge ? sheet.withEdge(*edge) : sheet;
    }
};

} // namespace pantilo
