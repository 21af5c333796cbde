#pragma once

#include "fakedialogs.h"
#include "form1.h"
#include "sandbox.h"
#include "settingsstore.h"

#include <QDir>

#include <memory>

// A main window on a store in a temporary folder, with scripted dialogs, an empty program
// folder and a desktop folder inside the sandbox.
struct Form1Fixture {
    Form1Fixture() : store(box.path(QStringLiteral("config/Vendrik/Vendrik.conf")))
    {
        QDir().mkpath(box.path(QStringLiteral("program")));
    }

    QString programFolder() const { return box.path(QStringLiteral("program")); }
    QString desktop() const { return box.path(QStringLiteral("Desktop")); }

    std::unique_ptr<pantilo::Form1> open(pantilo::Settings& settings)
    {
        const QString desktopFolder = desktop();
        return open(settings, [desktopFolder] { return desktopFolder; });
    }
    std::unique_ptr<pantilo::Form1> open(pantilo::Settings& settings,
                                         pantilo::DesktopFolderSource desktopSource)
    {
        return std::make_unique<pantilo::Form1>(
            settings, dialogs,
            pantilo::Form1Environment{programFolder(), std::move(desktopSource)});
    }
    std::unique_ptr<pantilo::Form1> open() { return open(store); }

    SandBox box;
    FakeDialogs dialogs;
    pantilo::SettingsStore store;
};
