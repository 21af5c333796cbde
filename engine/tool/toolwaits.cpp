/*
 * Builds each tool command's wait with its progress display and time limit. QuietWaits temporarily
 * changes how waits behave.
 */
#include "engine/tool/toolwaits.h"

#include <QFileInfo>

namespace pantilo {

qint64 CommandTimeLimit::forArguments(const QStringList& arguments) const
{
    qint64 bytes = 0;
    for (const QString& argument : arguments) {
        const QFileInfo file(argument);
        if (!argument.startsWith(u'-') && file.isFile())
            bytes += file.size();
    }
    // Options and non-files add nothing, and integer division drops part megabytes, e.g. 2.5 MB of
    // files gives 30000 + 2 × 1000 = 32000 ms.
    return baseMilliseconds + bytes / (1024 * 1024) * millisecondsPerMegabyte;
}

CommandWait ToolWaits::make(bool withProgress, const QStringList& arguments) const
{
    // The quiet flag overrides withProgress.
    CommandWait wait = !withProgress || m_quiet
                           ? CommandWait(m_yield)
                           : CommandWait(m_yield, m_progress.bar, m_progress.text, m_progress.value,
                                         m_progress.count);
    wait.setTimeLimit(m_limit.forArguments(arguments));
    return wait;
}

// Saves the yield and quiet flag in force now; the destructor restores them, so nested objects
// undo in reverse order.
QuietWaits::QuietWaits(ToolWaits& waits, Kind kind)
    : m_waits(waits), m_yield(waits.m_yield), m_quiet(waits.m_quiet)
{
    m_waits.m_quiet = true;
    if (kind == Silent)
        m_waits.m_yield = [] {};
}

QuietWaits::~QuietWaits()
{
    m_waits.m_yield = m_yield;
    m_waits.m_quiet = m_quiet;
}

} // namespace pantilo
