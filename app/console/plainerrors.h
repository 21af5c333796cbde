#pragma once

#include "engine/image/encode/pieceformat.h"

#include <QSize>
#include <QString>

namespace pantilo {

// What the command line knows of the picture being split when a statement fails.
struct PictureInHand {
    QString path;
    QSize size; // upright, as the cutter holds it; empty before the first picture
    int rows = 0;
    int columns = 0;
    PieceFormat format = PieceFormat::Jpeg;
    bool truncated = false;      // the file holds less data than its picture needs
    bool notRegularFile = false; // a folder, named pipe, device or socket stands at the path
};

// A failure in the command line's words. The window keeps the engine's texts ("Cannot
// save the image. GDI+ Error:7", "Invalid property value"); a line on a terminal says what
// is wrong instead: the system's reason for a failed write ("cannot write the pieces: No
// space left on device"), a grid finer than the picture, a JPEG piece past the format's
// size limit, a truncated file, a path that names no regular file, a tag copy that did not
// happen ("metadata not copied (...)"). Any other failure keeps its description.
QString plainDescription(const QString& description, int errorNumber, int systemError,
                         const PictureInHand& picture);

// True when the file is shorter than the picture its header declares.
bool isTruncatedPicture(const QString& path);

} // namespace pantilo
