#include "app/console/consolesplithost.h"

#include "engine/host/yield.h"

namespace pantilo {

ConsoleSplitHost::ConsoleSplitHost(QStringList entries, QStringList names, SplitFields fields,
                                   ConsoleReport& report)
    : m_entries(std::move(entries)), m_names(std::move(names)), m_fields(std::move(fields)),
      m_report(report)
{
}

QString ConsoleSplitHost::entryText(int position) const
{
    // The run moves the bar to an entry and then reads it: that is where a picture starts.
    // Other reads of the list (of earlier entries, say) start nothing.
    if (position == m_bar.value() && position != m_reportedPosition) {
        m_reportedPosition = position;
        m_report.startPicture(position, m_names.value(position - 1));
    }
    return m_entries.value(position - 1);
}

void ConsoleSplitHost::yield()
{
    processPendingEvents();
}

} // namespace pantilo
