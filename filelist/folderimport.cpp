/*
 * Drives the folder import: turns a typed extension list into wildcard patterns that match in
 * either case, then walks the numbered StepTrap steps in a fixed order. It asks for the extension,
 * stores it, asks for a folder starting at the stored last one, and stores that. It then shows the
 * hourglass, expands the folder tree, adds the matching files and restores the pointer. An empty
 * answer to either question ends the import before any later step runs, so neither the list nor
 * the pointer changes. importPatterns merges the patterns of every typed extension and drops
 * repeats.
 */
#include "filelist/folderimport.h"

#include "engine/errors/errorreport.h"
#include "engine/host/settingkeys.h"
#include "engine/image/formats/inputformats.h"
#include "engine/platform/extensionlist.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/pathroutines.h"

namespace pantilo {

namespace {

QString extensionPrompt()
{
    return QStringLiteral("Enter file extension to load:\r\r"
                          "(* for all files, txt for all txt files, doc for all doc files, etc.)");
}

// The patterns of one extension: its own and its format's other extensions.
QStringList extensionPatterns(const QString& extension)
{
    // A lone asterisk means every file, so no format's other extensions are looked up.
    if (extension == u'*')
        return {QStringLiteral("*.*")};
    QStringList patterns{QStringLiteral("*.") + extension};
    // An extension known to no format gives only its own pattern. For each format that lists it,
    // that format's other extensions are appended, so repeats can occur here; importPatterns
    // removes them.
    for (const InputFormatEntry& format : inputFormats()) {
        if (!format.extensions.contains(extension, Qt::CaseInsensitive))
            continue;
        for (const QString& member : format.extensions) {
            if (member.compare(extension, Qt::CaseInsensitive) != 0)
                patterns << QStringLiteral("*.") + member;
        }
    }
    return patterns;
}

} // namespace

QStringList importPatterns(const QString& typed)
{
    QStringList patterns;
    for (const QString& extension : extensionsOfList(typed)) {
        for (const QString& pattern : extensionPatterns(extension)) {
            // Comparison ignores case, so a pattern differing from one already listed only in
            // letter case is dropped and the first spelling kept, in first-seen order.
            if (!patterns.contains(pattern, Qt::CaseInsensitive))
                patterns << pattern;
        }
    }
    return patterns;
}

void runFolderImport(FileListView& list, Dialogs& dialogs, Settings& settings,
                     MainWindowPointer& pointer, QString& lastFolder, const Yield& yield)
{
    StepTrap trap(dialogs, mainWindowContext(QStringLiteral("PushButton4_Click")));
    const QString extensionKey = SettingKeys::Extension.name;
    const QString lastFolderKey = SettingKeys::LastFolder.name;

    QString extension;
    trap.step(1, [&] {
        extension =
            dialogs.askForText(extensionPrompt(), dialogs.applicationTitle(),
                               settings.value(extensionKey, SettingKeys::Extension.defaultValue));
    });
    // Cancelling or an empty answer stops here, before the stored extension is overwritten.
    if (extension.isEmpty())
        return;
    trap.step(2, [&] { settings.setValue(extensionKey, extension); });

    QString chosen;
    trap.step(3, [&] {
        lastFolder = settings.value(lastFolderKey, SettingKeys::LastFolder.defaultValue);
        chosen = browseForFolder(dialogs, folderPrompt(), lastFolder);
    });
    // With no folder chosen, lastFolder keeps the stored value read in step 3, and nothing is
    // added.
    if (chosen.isEmpty())
        return;
    trap.step(4, [&] {
        lastFolder = chosen;
        settings.setValue(lastFolderKey, chosen);
    });

    trap.step(5, [&] { pointer.setMousePointer(MousePointer::Hourglass); });
    // The same list is handed to expandSubfolders and then to matchingFilesOfFolders, so whatever
    // the first leaves in it is what the second searches.
    QStringList folders{chosen + pathSeparator()};
    trap.step(6, [&] { expandSubfolders(folders, true, dialogs, yield); });
    trap.step(7, [&] {
        list.addListEntries(matchingFilesOfFolders(folders, importPatterns(extension), &trap));
    });
    trap.step(8, [&] { pointer.setMousePointer(MousePointer::Default); });
}

} // namespace pantilo
