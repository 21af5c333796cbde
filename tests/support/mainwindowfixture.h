#pragma once

#include "app/window/mainwindow.h"
#include "app/window/settingsstore.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QLatin1String>

#include <memory>

// The window's control of that type and object name (the designed names); index picks one
// of the controls that share a name, in the order they were made.
template <typename Control>
Control* control(const QWidget& window, const char* objectName, int index = 0)
{
    const QList<Control*> found = window.findChildren<Control*>(QLatin1String(objectName));
    Q_ASSERT(index < found.size());
    return found.at(index);
}

using pantilo::shownText;

// A main window on a store in a temporary folder, with scripted dialogs, an empty program
// folder and a desktop folder inside the sandbox.
struct MainWindowFixture {
    MainWindowFixture() : store(box.path(QStringLiteral("config/Vendrik/Vendrik.conf")))
    {
        QDir().mkpath(box.path(QStringLiteral("program")));
    }

    QString programFolder() const { return box.path(QStringLiteral("program")); }
    // Installs the skin that ships with the program (the source tree's copy) beside it.
    bool installSkin(const QString& shippedSkin)
    {
        return QDir().mkpath(box.path(QStringLiteral("program/x")))
               && QFile::copy(shippedSkin, box.path(QStringLiteral("program/x/o.cjs")));
    }
    QString desktop() const { return box.path(QStringLiteral("Desktop")); }

    std::unique_ptr<pantilo::MainWindow> open(pantilo::Settings& settings)
    {
        const QString desktopFolder = desktop();
        return open(settings, [desktopFolder] { return desktopFolder; });
    }
    std::unique_ptr<pantilo::MainWindow> open(pantilo::Settings& settings,
                                              pantilo::DesktopFolderSource desktopSource)
    {
        return std::make_unique<pantilo::MainWindow>(
            settings, dialogs,
            pantilo::MainWindowEnvironment{programFolder(), std::move(desktopSource)});
    }
    std::unique_ptr<pantilo::MainWindow> open() { return open(store); }

    SandBox box;
    FakeDialogs dialogs;
    pantilo::SettingsStore store;
};
