#pragma once

#include "fakedialogs.h"
#include "fakesplithost.h"
#include "sandbox.h"
#include "splitrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A split run over fakes, with its own sandbox, an empty output folder "out" in it, and
// TEMP pointing at a fresh folder so that the run places its tool file there.
struct SplitRunRig {
    explicit SplitRunRig(pantilo::ToolRunner& tool) : run(host, dialogs, cutter, tool)
    {
        qputenv("TEMP", QFile::encodeName(temp.path()));
        host.outputFolder = box.path(QStringLiteral("out"));
        QDir().mkpath(host.outputFolder);
    }

    SandBox box;
    QTemporaryDir temp;
    FakeSplitHost host;
    FakeDialogs dialogs;
    pantilo::PictureCutter cutter;
    pantilo::SplitRun run;
};
