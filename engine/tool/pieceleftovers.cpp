#include "engine/tool/pieceleftovers.h"

#include "engine/platform/folderwalk.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"

#include <cstdio>
#include <unistd.h>

namespace pantilo {

void PieceLeftovers::removeAll()
{
    for (const QString& piece : std::as_const(m_pieces))
        removeBeside(piece);
    m_pieces.clear();
}

void PieceLeftovers::removeBeside(const QString& piece)
{
    // By the names' bytes: a piece is named after its picture, whose name may not be UTF-8.
    ::unlink(nativePath(piece + QStringLiteral("_exiftool_tmp")).constData());
    const QString backup = piece + QStringLiteral("_original");
    if (!isExistingFile(backup))
        return;
    if (pathExists(piece))
        ::unlink(nativePath(backup).constData());
    else
        ::rename(nativePath(backup).constData(), nativePath(piece).constData());
}

} // namespace pantilo
