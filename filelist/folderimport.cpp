#include "folderimport.h"

#include "addfolder.h"
#include "apptitle.h"
#include "errorreport.h"
#include "pathroutines.h"
#include "settingkeys.h"

namespace pantilo {

namespace {

QString extensionPrompt()
{
    return QStringLiteral("Enter file extension to load:\r\r"
                          "(* for all files, txt for all txt files, doc for all doc files, etc.)");
}

} // namespace

void ImportFolder(FileListView& list, Dialogs& dialogs, Settings& settings,
                  MainWindowPointer& pointer, QString& lastFolder, const Yield& yield)
{
    StepTrap trap(dialogs, formContext(QStringLiteral("PushButton4_Click")));
    const QString extensionKey = SettingKeys::Extension.name;
    const QString lastFolderKey = SettingKeys::LastFolder.name;

    QString extension;
    trap.step(1, [&] {
        extension = dialogs.inputBox(extensionPrompt(), applicationTitle(),
                                     settings.GetSetting(extensionKey, SettingKeys::Extension.defaultValue));
    });
    if (extension.isEmpty())
        return;
    trap.step(2, [&] { settings.SaveSetting(extensionKey, extension); });

    QString chosen;
    trap.step(3, [&] {
        lastFolder = settings.GetSetting(lastFolderKey, SettingKeys::LastFolder.defaultValue);
        chosen = BrowseForFolder(dialogs, folderPrompt(), lastFolder);
    });
    if (chosen.isEmpty())
        return;
    trap.step(4, [&] {
        lastFolder = chosen;
        settings.SaveSetting(lastFolderKey, chosen);
    });

    trap.step(5, [&] { pointer.setMousePointer(HourglassPointer); });
    QStringList folders{chosen + pathSeparator()};
    trap.step(6, [&] { GetSubDirectories2016(folders, true, dialogs, yield); });
    trap.step(7, [&] {
        AddFilesOfFolders(list, folders, QStringLiteral("*.") + extension, &trap);
    });
    trap.step(8, [&] { pointer.setMousePointer(DefaultPointer); });
}

} // namespace pantilo
