#include "app/console/commandline.h"
#include "app/window/mainwindow.h"
#include "app/window/qtdialogs.h"
#include "app/window/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The command line splits without a window, so it must start where there is no display:
// it gets a core application, which loads no platform at all.
int runWithoutWindow(int argc, char* argv[])
{
    // A picture that carries no resolution gets Qt's default, which comes from the screen;
    // without one Qt would take 100 dpi. The pieces keep the window's usual 96.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QCoreApplication application(argc, argv);
    return pantilo::runCommandLine(pantilo::argumentsFromNative(argc, argv));
}

} // namespace

int main(int argc, char* argv[])
{
    if (pantilo::wantsCommandLineMode(argumentsOf(argc, argv)))
        return runWithoutWindow(argc, argv);

    QApplication application(argc, argv);
    // No application display name: Qt would append it to every window title.
    pantilo::SettingsStore settings;
    pantilo::QtDialogs dialogs;
    pantilo::MainWindow window(settings, dialogs, pantilo::MainWindowEnvironment::system());
    dialogs.setOwner(&window);
    window.show();
    window.openFiles(pantilo::filesToOpen(QCoreApplication::arguments()));
    return application.exec();
}
