/*
 * Turns file-dialog choices and dropped data into entries of the file list. FileDialogResult packs
 * chosen paths into a multiple-selection dialog's NUL-separated text: the folder, then each name.
 * addImageFiles splits that text again and rejoins folder and name. Dropped URLs become local
 * paths by their raw bytes. A dropped folder is walked into every file of its tree, and a dropped
 * file is added as it is. The dialog path runs under a StepTrap in numbered steps.
 */
#include "filelist/addfiles.h"

#include "engine/errors/errorreport.h"
#include "engine/image/formats/inputformats.h"
#include "engine/platform/collapseseparators.h"
#include "engine/platform/fileattributes.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"

#include <QMimeData>
#include <QUrl>

namespace pantilo {

namespace {

// The path of a local file's URL by its bytes: a name that is not UTF-8 arrives
// percent-encoded ("caf%E9.jpg"), which toLocalFile() would decode to U+FFFD.
QString localPathOf(const QUrl& url)
{
    if (!url.host().isEmpty()) // "file://server/share/a.jpg"
        return url.toLocalFile();
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing. Percent-decoding yields
    // the name's own bytes, which pathFromNative reads as a file-system path.
    return pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString dialogTitle()
{
    return QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files");
}

QString tooManyFilesText()
{
    return QStringLiteral("You've selected too many files to add.\r\r"
                          "Please try adding via the \"Add All\" button.");
}

// "/a/b.jpg" gives "/a", "/b.jpg" gives "/" (a separator at 0 keeps the root), and "b.jpg" gives
// an empty folder.
QString folderOf(const QString& path)
{
    const qsizetype separator = path.lastIndexOf(pathSeparator());
    if (separator < 0)
        return {};
    return separator == 0 ? QString(pathSeparator()) : path.left(separator);
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    // The separator is added so that "/a/bc/x.jpg" is not taken as inside "/a/b".
    const QString prefix = folder.endsWith(pathSeparator()) ? folder : folder + pathSeparator();
    return path.startsWith(prefix);
}

// The deepest folder that holds every path (the dialog chooses in one folder).
QString commonFolder(const QStringList& paths)
{
    // For "/p/a/x.jpg" and "/p/b/y.jpg", the folder starts as "/p/a" and climbs to "/p". Climbing
    // past "/" gives empty, meaning no common folder.
    QString folder = folderOf(paths.first());
    for (const QString& path : paths) {
        while (!folder.isEmpty() && !isInsideFolder(path, folder))
            folder = folder == QString(pathSeparator()) ? QString() : folderOf(folder);
    }
    return folder;
}

// "/p/a/x.jpg" in "/p" gives "a/x.jpg". For "/", which already ends in the separator, only its own
// length is cut.
QString nameInFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return path;
    return path.mid(folder.endsWith(pathSeparator()) ? folder.size() : folder.size() + 1);
}

// Raises when the path cannot be examined any more.
bool isDroppedFolder(const QString& path)
{
    // Both checks must agree that the path is a folder; a raise here is caught by addDroppedPaths.
    const int attributes = FileAttributes(path);
    return isFolderPath(path) == true && (attributes & DirectoryAttribute) != 0;
}

void addDroppedFolder(FileListView& list, const QString& folder, Dialogs& dialogs,
                      const Yield& yield)
{
    // Each dropped folder starts its own list, so walking one drop never mixes in another's
    // subfolders.
    QStringList folders{folder + pathSeparator()};
    expandSubfolders(folders, true, dialogs, yield);
    list.addListEntries(matchingFilesOfFolders(folders, {QStringLiteral("*.*")}, nullptr));
}

} // namespace

QString FileDialogResult(const QStringList& paths)
{
    QString result;
    if (paths.size() == 1) {
        result = paths.first();
    } else if (paths.size() > 1) {
        const QString folder = commonFolder(paths);
        QStringList parts{folder};
        for (const QString& path : paths)
            parts.append(nameInFolder(path, folder));
        // With no common folder, the first part is empty and the full paths follow. addImageFiles
        // then builds "" + "/" + "/p/x.jpg" = "//p/x.jpg", which the separator collapse turns back
        // into "/p/x.jpg".
        result = parts.join(QChar(0));
    }
    // The length is compared with >= because the NUL terminator needs one place: 29999 characters
    // fit, 30000 raise.
    if (result.size() >= fileDialogBufferSize)
        throw RuntimeError(FileDialogBufferTooSmall);
    return result;
}

void addImageFiles(FileListView& list, Dialogs& dialogs)
{
    // Each step runs under the trap with its own number (1, 4 or 5), which tells where a failure
    // happened.
    StepTrap trap(dialogs, mainWindowContext(QStringLiteral("PushButton1_Click")));
    QString result;
    bool tooManyFiles = false;
    trap.step(1, [&] {
        try {
            result = FileDialogResult(dialogs.openFileNames(dialogTitle(), inputFileFilter()));
        } catch (const RuntimeError& error) {
            // Only the buffer error becomes the message below; any other error is left to the
            // trap.
            if (error.number() != FileDialogBufferTooSmall)
                throw;
            tooManyFiles = true;
        }
    });
    if (tooManyFiles) {
        dialogs.message(tooManyFilesText(), dialogs.applicationTitle(), MessageIcon::None);
        return;
    }
    // An empty result means no file was chosen, so nothing is added.
    if (result.isEmpty())
        return;
    const QStringList parts = result.split(QChar(0));
    // One part is a single full path and is added as it is.
    if (parts.size() == 1) {
        trap.step(4, [&] { list.addListEntry(parts.first()); });
        return;
    }
    // Part 0 is the folder, so the names start at 1.
    for (qsizetype n = 1; n < parts.size(); ++n) {
        trap.step(5, [&] {
            list.addListEntry(
                collapseDoubledSeparators(parts.first() + pathSeparator() + parts.at(n)));
        });
    }
}

bool offersFileList(const QMimeData* data)
{
    return !droppedPaths(data).isEmpty();
}

QStringList droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Remote URLs and local URLs with no path are left out, so a drag of web links offers no
        // file list.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(localPathOf(url));
    }
    return paths;
}

void addDroppedPaths(FileListView& list, const QStringList& paths, Dialogs& dialogs,
                     const Yield& yield)
{
    for (const QString& path : paths) {
        bool isFolder = false;
        try {
            isFolder = isDroppedFolder(path);
        } catch (const RuntimeError&) {
            continue; // vanished between drag and drop
        }
        if (isFolder)
            addDroppedFolder(list, path, dialogs, yield);
        else
            list.addListEntry(path);
    }
}

} // namespace pantilo
