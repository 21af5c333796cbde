/*
 * Turns command-line arguments into the input files. Each argument is made absolute and cleaned. A
 * folder is walked along with whatever expandSubfolders adds to its list, and its files are kept
 * when a name matches one of the wildcards built from the extensions. Any other argument is taken
 * as a file as it stands. Two lists grow in step: paths holds the full path to read, and names
 * holds the text shown for it, built from the argument as it was written.
 */
#include "app/inputfiles.h"

#include "engine/platform/directorylisting.h"
#include "engine/platform/fileattributes.h"
#include "engine/platform/pathroutines.h"
#include "filelist/collapseseparators.h"
#include "filelist/folderwalk.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace pantilo {

namespace {

QString fullPath(const QString& argument)
{
    return QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
}

// The matching files of the walked folders, with the skips of the folder import: names
// starting with "~" and files that are exactly hidden and archive.
QStringList filesOfFolders(const QStringList& folders, const std::vector<Wildcard>& wildcards)
{
    QStringList paths;
    for (const QString& listed : folders) {
        // chopped(1) drops the trailing separator the folder carries, as addFolder gives the first
        // one, so the name is joined on with exactly one separator.
        const QString folder = listed.chopped(1);
        // Every name is listed and then tested against all the wildcards in code, so a name
        // matching any one of several patterns is kept.
        for (const QString& name : listFolderFiles(folder, QStringLiteral("*"))) {
            const bool wanted = std::any_of(wildcards.begin(), wildcards.end(),
                                            [&](const Wildcard& w) { return w.matches(name); });
            if (!wanted || name.startsWith(u'~'))
                continue;
            const QString path = folder + pathSeparator() + name;
            // The attribute test is exact equality: a file that is hidden and archive plus any
            // other flag is still kept.
            if (isExistingFile(path)
                && FileAttributes(path) != (HiddenAttribute | ArchiveAttribute))
                paths.append(collapseDoubledSeparators(path));
        }
    }
    return paths;
}

void addFolder(InputFiles& files, const QString& argument, const QString& folder,
               const std::vector<Wildcard>& wildcards, Dialogs& dialogs, ConsoleReport& report)
{
    report.setSubject(argument);
    // The list starts with the one folder, written with a trailing separator, and expandSubfolders
    // works on that list in place before any files are gathered.
    QStringList folders{folder.endsWith(pathSeparator()) ? folder : folder + pathSeparator()};
    expandSubfolders(folders, true, dialogs, Yield());
    const QString shownFolder = argument.endsWith(pathSeparator()) ? argument.chopped(1) : argument;
    for (const QString& path : filesOfFolders(folders, wildcards)) {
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
    return {QStringLiteral("bmp"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
            QStringLiteral("jpe"), QStringLiteral("gif"),  QStringLiteral("png"),
            QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp")};
}

InputFiles collectInputFiles(const QStringList& arguments, const QStringList& extensions,
                             Dialogs& dialogs, ConsoleReport& report)
{
    std::vector<Wildcard> wildcards;
    // An extension of "*" stays as it is and matches every name; "png" becomes the pattern
    // "*.png".
    for (const QString& extension : extensions)
        wildcards.emplace_back(extension == u'*' ? extension : QStringLiteral("*.") + extension);
    InputFiles files;
    for (const QString& argument : arguments) {
        const QString path = fullPath(argument);
        // Anything that is not a folder, including a path that does not exist, is listed as a file
        // with no check here.
        if (isFolderPath(path) == true) {
            addFolder(files, argument, path, wildcards, dialogs, report);
        } else {
            files.paths.append(path);
            // The shown name is the argument exactly as typed, not the absolute path.
            files.names.append(argument);
        }
    }
    return files;
}

} // namespace pantilo
