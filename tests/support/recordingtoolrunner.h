/*
 * Stands in for the tool runner: both waiting calls pass the command, its command line and its
 * style to record(), which appends them to parallel lists, and then report 0 without starting
 * anything. The progress variant also keeps its text, value and count, and ignores the progress
 * bar pointer.
 */
#pragma once

#include "engine/tool/toolcommand.h"

#include <QList>
#include <QStringList>

// Records the commands a run hands to the tool, in order, and starts nothing.
class RecordingToolRunner : public pantilo::ToolRunner {
public:
    qint32 runAndWait(const pantilo::ToolCommand& command, std::optional<int> style) override
    {
        record(command, style);
        return 0;
    }
    qint32 runAndWaitWithProgress(const pantilo::ToolCommand& command, std::optional<int> style,
                                  pantilo::ProgressBar*, const QString& text, qint32 value,
                                  qint32 count) override
    {
        record(command, style);
        progressArguments << QStringLiteral("%1|%2|%3").arg(text).arg(value).arg(count);
        return 0;
    }
    void finish() override { ++finishCalls; }

    QList<pantilo::ToolCommand> commands;
    QStringList commandLines;
    QList<int> styles;             // -1: none given
    QStringList progressArguments; // "text|value|count" of each wait with progress
    int finishCalls = 0;

private:
    void record(const pantilo::ToolCommand& command, std::optional<int> style)
    {
        commands << command;
        commandLines << command.commandLine;
        // A missing style is stored as -1, so the three lists stay aligned index for index.
        styles << style.value_or(-1);
    }
};
