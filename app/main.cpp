#include "form1.h"
#include "qtdialogs.h"
#include "settingsstore.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // No application display name: Qt would append it to every window caption.
    pantilo::SettingsStore settings;
    pantilo::QtDialogs dialogs;
    pantilo::Form1 window(settings, dialogs, pantilo::Form1Environment::system());
    dialogs.setOwner(&window);
    window.show();
    return application.exec();
}
