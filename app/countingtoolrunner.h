#pragma once

#include "app/consolereport.h"
#include "engine/tool/toolcommand.h"

namespace pantilo {

// Passes the run's tool commands on, and tells the report of every piece done: the run
// copies the metadata into a piece (the command with progress) only once it wrote it.
class CountingToolRunner : public ToolRunner {
public:
    CountingToolRunner(ToolRunner& tool, ConsoleReport& report) : m_tool(tool), m_report(report) {}

    qint32 runAndWait(const ToolCommand& command, std::optional<int> windowStyle) override
    {
        return m_tool.runAndWait(command, windowStyle);
    }
    qint32 runAndWaitWithProgress(const ToolCommand& command, std::optional<int> windowStyle,
                                  ProgressBar* bar, const QString& text, qint32 value,
                                  qint32 count) override
    {
        const qint32 result =
            m_tool.runAndWaitWithProgress(command, windowStyle, bar, text, value, count);
        m_report.pieceDone();
        return result;
    }
    void finish() override { m_tool.finish(); }

private:
    ToolRunner& m_tool;
    ConsoleReport& m_report;
};

// The tool for --no-metadata: it carries out no command.
class SkippedToolRunner : public ToolRunner {
public:
    qint32 runAndWait(const ToolCommand&, std::optional<int>) override { return 0; }
    qint32 runAndWaitWithProgress(const ToolCommand&, std::optional<int>, ProgressBar*,
                                  const QString&, qint32, qint32) override
    {
        return 0;
    }
};

} // namespace pantilo
