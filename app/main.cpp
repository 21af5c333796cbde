#include "app/console/commandline.h"
#include "app/console/postercommand.h"
#include "app/window/mainwindow.h"
#include "app/window/qtdialogs.h"
#include "app/window/settingsstore.h"
#include "app/window/windowstopsignals.h"
#include "engine/tool/toolfile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The command line tells every failure in its own words, one line each; Qt's own warnings
// ("Cannot create pipe", "Unable to remove" when the process runs out of descriptors, a
// runtime folder a poster never uses) would only bury them. A fatal one is still told: the
// program ends on it.
void keepQtMessagesOut(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "pantilo: %s\n", message.toLocal8Bit().constData());
}

// The command line splits without a window, so it must start where there is no display:
// it gets a core application, which loads no platform at all.
int runWithoutWindow(int argc, char* argv[])
{
    qInstallMessageHandler(keepQtMessagesOut);
    // A picture that carries no resolution gets Qt's default, which comes from the screen;
    // without one Qt would take 100 dpi. The pieces keep the window's usual 96.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QCoreApplication application(argc, argv);
    return pantilo::runCommandLine(pantilo::argumentsFromNative(argc, argv));
}

// Posters draw text, which needs a GUI application: one on Qt's minimal platform with its
// fonts, which needs no display either.
int runPostersWithoutWindow(int argc, char* argv[])
{
    qInstallMessageHandler(keepQtMessagesOut);
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication application(argc, argv);
    return pantilo::runCommandLine(pantilo::argumentsFromNative(argc, argv));
}

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// The window needs a display, or a platform or display chosen by hand (QT_QPA_PLATFORM,
// Qt's -platform or -display option); without any Qt would abort loading its platform.
bool windowCanOpen(const QStringList& arguments)
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i).section(u'=', 0, 0);
        while (name.startsWith(u'-'))
            name.remove(0, 1);
        if (arguments.at(i).startsWith(u'-')
            && (name == QLatin1String("platform") || name == QLatin1String("display")))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    if (pantilo::asksForPoster(arguments))
        return runPostersWithoutWindow(argc, argv);
    if (pantilo::wantsCommandLineMode(arguments))
        return runWithoutWindow(argc, argv);
    if (!windowCanOpen(arguments)) {
        std::fputs("pantilo: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                   "not set); pantilo --split ... cuts pictures without one, see pantilo --help\n",
                   stderr);
        return 2;
    }

    QApplication application(argc, argv);
    // Before the tool's folder is made, so that a signal cannot leave it behind.
    pantilo::WindowStopSignals stopSignals;
    // The window's runs place their tool in a folder of this process's own.
    const pantilo::ToolPlacement toolPlacement;
    // No application display name: Qt would append it to every window title.
    pantilo::SettingsStore settings;
    pantilo::QtDialogs dialogs;
    pantilo::MainWindow window(settings, dialogs, pantilo::MainWindowEnvironment::system());
    dialogs.setOwner(&window);
    stopSignals.setWindow(&window);
    window.show();
    window.openFiles(pantilo::filesToOpen(QCoreApplication::arguments()));
    if (stopSignals.caught())
        return 0; // it came while the window was being made: it ends as if closed at once
    return application.exec();
}
