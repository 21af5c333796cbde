#pragma once

#include "recordingtoolrunner.h"
#include "splitrunrig.h"

// Holds the stand-in tool before the rig that uses it is made.
struct DefaultToolRunner {
    RecordingToolRunner counter;
};

// One split run in a sandbox; without a runner of the test's own, the run's tool commands
// are only recorded.
class SplitRunFixture : private DefaultToolRunner, public SplitRunRig {
public:
    explicit SplitRunFixture(pantilo::ToolRunner* tool = nullptr)
        : SplitRunRig(tool ? *tool : counter)
    {
    }

    void start() { run.start(); }
};
