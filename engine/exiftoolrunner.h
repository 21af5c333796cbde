#pragma once

#include "toolcommand.h"
#include "yield.h"

namespace pantilo {

// Runs the metadata tool's commands for a split run.
class ExifToolRunner : public ToolRunner {
public:
    explicit ExifToolRunner(Yield yield = processPendingEvents) : m_yield(std::move(yield)) {}

    qint32 runAndWait(const ToolCommand&, std::optional<int>) override { return 0; }
    qint32 runAndWaitWithProgress(const ToolCommand&, std::optional<int>, ProgressBar*,
                                  const QString&, qint32, qint32) override
    {
        return 0;
    }

private:
    Yield m_yield;
};

} // namespace pantilo
