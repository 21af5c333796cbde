#include "engine/tool/pieceleftovers.h"

#include <QFile>
#include <QFileInfo>

namespace pantilo {

void PieceLeftovers::removeAll()
{
    for (const QString& piece : std::as_const(m_pieces))
        removeBeside(piece);
    m_pieces.clear();
}

void PieceLeftovers::removeBeside(const QString& piece)
{
    QFile::remove(piece + QStringLiteral("_exiftool_tmp"));
    const QString backup = piece + QStringLiteral("_original");
    if (!QFileInfo(backup).isFile())
        return;
    if (QFileInfo::exists(piece))
        QFile::remove(backup);
    else
        QFile::rename(backup, piece);
}

} // namespace pantilo
