#include "app/console/inputfiles.h"

#include "engine/image/formats/inputformats.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/pathroutines.h"

namespace pantilo {

namespace {

void addFolder(InputFiles& files, const QString& argument, const QString& folder,
               const QStringList& patterns, Dialogs& dialogs, ConsoleReport& report)
{
    report.setSubject(argument);
    QStringList folders{folder.endsWith(pathSeparator()) ? folder : folder + pathSeparator()};
    expandSubfolders(folders, true, dialogs, Yield());
    const QString shownFolder = argument.endsWith(pathSeparator()) ? argument.chopped(1) : argument;
    // A file that vanishes between its listing and its check is no input: skipped silently.
    for (const QString& path : matchingFilesOfFolders(folders, patterns, nullptr)) {
        files.paths.append(path);
        // Shown under the argument as written: "photos/2024/a.jpg" for "photos".
        const qsizetype common = folder.size() - (folder.endsWith(pathSeparator()) ? 1 : 0);
        files.names.append(shownFolder + path.mid(common));
    }
    report.setSubject({});
}

} // namespace

QStringList readableExtensions()
{
    return inputExtensions();
}

InputFiles collectInputFiles(const QStringList& arguments, const QStringList& extensions,
                             Dialogs& dialogs, ConsoleReport& report)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(extension == u'*' ? extension : QStringLiteral("*.") + extension);
    InputFiles files;
    for (const QString& argument : arguments) {
        const QString path = absoluteCleanPath(argument);
        if (isFolderPath(path) == true) {
            addFolder(files, argument, path, patterns, dialogs, report);
        } else {
            files.paths.append(path);
            files.names.append(argument);
        }
    }
    return files;
}

} // namespace pantilo
