#pragma once

#include "engine/errors/checked.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/split/gridoptions.h"
#include "engine/split/nametemplate.h"

#include <QString>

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
    // JPEG pieces of JPEG sources cut from the source's compressed blocks, with no decoding
    // and no encoding, on the block lines nearest the grid's; quality does not apply.
    bool losslessJpeg = false;
    // How the pieces are named and numbered: "{base}_{n:4}" from 1, row by row, by default.
    NameTemplate nameTemplate;
    Numbering numbering;
    // Each picture's record of its cut ("<base>.pieces.json") written beside its pieces.
    bool writeManifest = false;
};

} // namespace pantilo
