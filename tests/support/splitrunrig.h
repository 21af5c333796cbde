#pragma once

#include "fakedialogs.h"
#include "fakesplithost.h"
#include "recordingtoolrunner.h"
#include "sandbox.h"
#include "splitrun.h"

#include <QStringList>
#include <QTemporaryDir>

// A split run over fakes, with its own sandbox, an empty output folder "out" in it, and
// TEMP pointing at a fresh folder so that the run places its tool file there. Every error
// report is remembered with the text the progress bar showed when it came.
class SplitRunRig {
public:
    explicit SplitRunRig(pantilo::ToolRunner& tool);
    SplitRunRig(const SplitRunRig&) = delete;
    SplitRunRig& operator=(const SplitRunRig&) = delete;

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
    pantilo::SplitRun run;
    // "Processing: a.png" when the report about a.png came.
    QStringList reportBarTexts;
};
