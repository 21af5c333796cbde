#include "engine/tool/workingnames.h"

#include "engine/image/encode/pieceformat.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/nativepath.h"
#include "engine/tool/toolcommand.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pantilo {

bool isUntaggablePiece(const QString& path)
{
    const PieceFormatEntry* format = pieceFormatOfPath(path);
    return format && !format->taggable;
}

QString WorkingNames::make(const QString& path)
{
    // A folder at the path cannot be replaced by a piece: written there, the piece fails as
    // its writer tells, before any tag copy.
    if (isUntaggablePiece(path) || QFileInfo(path).isDir())
        return path;
    const QString working = hiddenWorkingPath(path);
    if (const auto earlier = m_working.constFind(path); earlier != m_working.cend())
        m_final.remove(toolPathArgument(*earlier));
    m_working.insert(path, working);
    m_final.insert(toolPathArgument(working), path);
    return working;
}

QString WorkingNames::name(const QString& working)
{
    const QString path = m_final.value(working);
    if (path.isEmpty())
        return {};
    forget(working);
    const int failure = nameWorkingFile(working, path);
    if (failure == 0)
        return {};
    ::unlink(nativePath(working).constData());
    return QString::fromLocal8Bit(std::strerror(failure));
}

void WorkingNames::discardUnnamed()
{
    for (auto it = m_final.cbegin(); it != m_final.cend(); ++it)
        ::unlink(nativePath(it.key()).constData());
    m_final.clear();
    m_working.clear();
}

// The piece keeps its working path: what is asked of it later is known to be done.
void WorkingNames::forget(const QString& working)
{
    m_final.remove(working);
}

} // namespace pantilo
