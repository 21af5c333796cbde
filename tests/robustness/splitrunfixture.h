#pragma once

#include "fakedialogs.h"
#include "fakesplithost.h"
#include "sandbox.h"
#include "splitrun.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Counts the tool commands of a run and starts nothing.
class CountingToolRunner : public pantilo::ToolRunner {
public:
    qint32 runAndWait(const pantilo::ToolCommand& command, std::optional<int>) override
    {
        commands << command;
        return 0;
    }
    qint32 runAndWaitWithProgress(const pantilo::ToolCommand& command, std::optional<int>,
                                  pantilo::ProgressBar*, const QString&, qint32, qint32) override
    {
        commands << command;
        return 0;
    }
    QList<pantilo::ToolCommand> commands;
};

// One split run in a sandbox: TEMP points at a folder of its own, the output folder is
// "out" in the sandbox, and every error report is remembered with the entry that the
// progress bar named when it came.
class SplitRunFixture {
public:
    // Without a runner, the run's tool commands are only counted.
    explicit SplitRunFixture(pantilo::ToolRunner* tool = nullptr);

    void start() { run->start(); }

    // "150" for each report at step 150, in order.
    QStringList reportSteps() const;
    // The descriptions of the reports, in order.
    QStringList reportDescriptions() const;
    // The file names of the output folder (hidden ones too), sorted.
    QStringList outputNames() const;
    // The last plain message shown ("Done.").
    QString lastMessage() const;

    SandBox box;
    QTemporaryDir temp;
    FakeSplitHost host;
    FakeDialogs dialogs;
    pantilo::PictureCutter cutter;
    CountingToolRunner counter;
    // "Processing: a.png" when the report about a.png came.
    QStringList reportBarTexts;
    std::unique_ptr<pantilo::SplitRun> run;
};
