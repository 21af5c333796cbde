#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "app/settingsstore.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // No application display name: Qt would append it to every window caption.
    pantilo::SettingsStore settings;
    pantilo::QtDialogs dialogs;
    pantilo::MainWindow window(settings, dialogs, pantilo::MainWindowEnvironment::system());
    dialogs.setOwner(&window);
    window.show();
    return application.exec();
}
