#include "engine/tool/toolwaits.h"

namespace pantilo {

CommandWait ToolWaits::make(bool withProgress) const
{
    if (!withProgress || m_quiet)
        return CommandWait(m_yield);
    return CommandWait(m_yield, m_progress.bar, m_progress.text, m_progress.value,
                       m_progress.count);
}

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
