#pragma once

#include "engine/split/splitrun.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakesplithost.h"
#include "tests/support/recordingtagger.h"
#include "tests/support/sandbox.h"

#include <QStringList>
#include <QTemporaryDir>

// A split run over fakes, with its own sandbox, an empty output folder "out" in it, and
// TEMP pointing at a fresh folder so that the run places its tool file there. Every error
// report is remembered with the text the progress bar showed when it came. Without a tagger
// of the test's own, what the run asks of the tagger is only recorded (in recorder).
class SplitRunRig {
public:
    explicit SplitRunRig(pantilo::PieceTagger* tagger = nullptr);
    explicit SplitRunRig(pantilo::PieceTagger& tagger) : SplitRunRig(&tagger) {}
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

    void start() { run.start(); }

    RecordingTagger recorder;
    SandBox box;
    QTemporaryDir temp;
    FakeSplitHost host;
    FakeDialogs dialogs;
    pantilo::PictureCutter cutter;
    pantilo::SplitRun run;
    // "Processing: a.png" when the report about a.png came.
    QStringList reportBarTexts;
};
