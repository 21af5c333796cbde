#include "engine/platform/folderwalk.h"

#include "engine/platform/collapseseparators.h"
#include "engine/platform/directorylisting.h"
#include "engine/platform/fileattributes.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/stopnow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace pantilo {

namespace {

// Statement numbers of the folder walk, for its error report.
enum WalkLine { WalkTestLine = 30, ListSubfoldersLine = 40, AdmitLine = 80 };
// Statement number of one file's checks and adding.
constexpr int AddFileLine = 73;
constexpr int HiddenArchiveOnly = HiddenAttribute | ArchiveAttribute;

QString walkContext()
{
    return moduleContext(QStringLiteral("OstrelTitle2021/08/31"), QStringLiteral("AddFolder"),
                         QStringLiteral("GetSubDirectories2016"));
}

void yieldNow(const Yield& yield)
{
    if (yield)
        yield();
}

bool isRootFolder(const QString& folder)
{
    return QDir::cleanPath(folder) == QDir::rootPath();
}

bool isUnsafeCode(char32_t code)
{
    return code < 32 || (code >= 127 && code <= 159) || code == 63;
}

bool isAdmittedFolderName(const DirectoryEntry& entry)
{
    const QString& name = entry.name;
    return entry.validName && name.size() < folderLengthLimit && !hasUnsafeNameChars(name)
           && !name.contains(u'?') && name != QLatin1String(".") && name != QLatin1String("..");
}

// Reads the attributes as a statement of the walk: when that fails the error is reported
// and the test counts as passed, as every failed statement does in a routine that resumes.
bool walkableAsStatement(StepTrap& trap, int line, const QString& folder)
{
    bool walkable = true;
    trap.step(line,
              [&] { walkable = isWalkableFolder(isRootFolder(folder), FileAttributes(folder)); });
    return walkable;
}

// A link that leads back to the folder it stands in, or to one of that folder's parents,
// would make the walk go round in circles, listing the same files once per turn until the
// length limit stops it (and several such links multiply the turns): it is not followed.
bool leadsBackUp(const QString& folder, const QString& name)
{
    const QFileInfo subfolder(folder + name);
    if (!subfolder.isSymLink())
        return false;
    const QString target = subfolder.canonicalFilePath();
    const QString here = QFileInfo(folder).canonicalFilePath();
    return !target.isEmpty()
           && (here == target || here.startsWith(target.endsWith(u'/') ? target : target + u'/'));
}

// One walk: its report and the folders it has met. Links can lead to a folder from many
// places (two links each way between two folders make endless paths), so each real folder,
// known by its device and inode, is taken once: under the path that the walk's order meets
// first.
struct Walk {
    StepTrap trap;
    const Yield& yield;
    QSet<std::pair<quint64, quint64>> foldersMet;

    // False when the folder was met before; a folder that cannot be examined is taken, its
    // listing will tell what is wrong.
    bool meetsFirstTime(const QString& folder)
    {
        struct stat info {};
        if (::stat(nativePath(folder).constData(), &info) != 0)
            return true;
        const qsizetype before = foldersMet.size();
        foldersMet.insert({quint64(info.st_dev), quint64(info.st_ino)});
        return foldersMet.size() != before;
    }
};

// Appends the admitted subfolders of folder to found. A folder that cannot be read (70)
// or no longer exists (76) leaves the given list.
void collectSubfolders(const QString& folder, QStringList& found, QStringList& given, Walk& walk)
{
    const DirectoryListing listing = readDirectory(folder);
    for (const DirectoryEntry& entry : listing.entries) {
        if (stopNowRequested()) // a tree of a million folders is left at once
            return;
        if (!entry.isFolder)
            continue;
        yieldNow(walk.yield);
        const QString subfolder = folder + entry.name + pathSeparator();
        if (isAdmittedFolderName(entry) && !leadsBackUp(folder, entry.name)
            && walk.meetsFirstTime(subfolder))
            found.append(subfolder);
    }
    if (listing.errorNumber == PermissionDenied || listing.errorNumber == PathNotFound)
        given.removeOne(folder);
    else if (listing.errorNumber != 0)
        walk.trap.report(RuntimeError(listing.errorNumber), ListSubfoldersLine);
}

void expandLevel(QStringList& folders, bool recurse, Walk& walk)
{
    QStringList found;
    const QStringList given = folders; // the loop may drop unreadable folders from the list
    for (const QString& folder : given) {
        if (stopNowRequested())
            return;
        if (isFolderPath(folder) != true || folder.size() >= folderLengthLimit)
            continue;
        yieldNow(walk.yield);
        if (walkableAsStatement(walk.trap, WalkTestLine, folder))
            collectSubfolders(folder, found, folders, walk);
    }
    if (recurse && !found.isEmpty())
        expandLevel(found, true, walk);
    for (const QString& folder : std::as_const(found)) {
        if (isFolderPath(folder) == true)
            yieldNow(walk.yield);
        if (walkableAsStatement(walk.trap, AdmitLine, folder))
            folders.append(folder);
    }
}

void runFileStatement(StepTrap* trap, const std::function<void()>& statement)
{
    if (trap) {
        trap->step(AddFileLine, statement);
        return;
    }
    try {
        statement();
    } catch (const RuntimeError&) {
    }
}

} // namespace

QString browseForFolder(Dialogs& dialogs, const QString& prompt, const QString& startFolder)
{
    QString folder = dialogs.browseForFolder(prompt, startFolder);
    while (folder.size() > 1 && folder.endsWith(pathSeparator()))
        folder.chop(1);
    return folder;
}

bool hasUnsafeNameChars(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar letter = name.at(i);
        char32_t code = letter.unicode();
        if (letter.isSurrogate()) {
            // A lone surrogate is no character at all: it has no code, like a missing letter.
            const bool paired =
                letter.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
            code = paired ? QChar::surrogateToUcs4(letter, name.at(++i)) : U'?';
        }
        if (isUnsafeCode(code))
            return true;
    }
    return false;
}

bool isExistingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QStringList listFolderFiles(const QString& folder, const QString& pattern)
{
    return listFolderFiles(folder, QStringList{pattern});
}

QStringList listFolderFiles(const QString& folder, const QStringList& patterns)
{
    QString prefix = folder;
    if (!prefix.endsWith(pathSeparator()))
        prefix += pathSeparator();
    std::vector<Wildcard> wildcards;
    for (const QString& pattern : patterns)
        wildcards.emplace_back(pattern);
    const auto matchesAny = [&](const QString& name) {
        return std::any_of(wildcards.begin(), wildcards.end(),
                           [&](const Wildcard& wildcard) { return wildcard.matches(name); });
    };
    QStringList names;
    for (const DirectoryEntry& entry : readDirectory(prefix).entries) {
        if (!entry.isFolder && matchesAny(entry.name) && isExistingFile(prefix + entry.name))
            names.append(entry.name);
    }
    return names;
}

bool isWalkableFolder(bool isRootFolder, int attributes)
{
    constexpr int hiddenSystemFolder = DirectoryAttribute | HiddenAttribute | SystemAttribute;
    return isRootFolder
           || (attributes != hiddenSystemFolder
               && attributes != (hiddenSystemFolder | ReparsePointAttribute));
}

void expandSubfolders(QStringList& folders, bool recurse, Dialogs& dialogs, const Yield& yield)
{
    Walk walk{StepTrap(dialogs, walkContext()), yield, {}};
    for (const QString& folder : std::as_const(folders))
        walk.meetsFirstTime(folder);
    expandLevel(folders, recurse, walk);
}

QStringList matchingFilesOfFolders(const QStringList& folders, const QStringList& patterns,
                                   StepTrap* trap)
{
    QStringList paths;
    for (const QString& listed : folders) {
        if (stopNowRequested())
            break;
        if (listed.isEmpty())
            continue;
        const QString folder = listed.chopped(1);
        for (const QString& name : listFolderFiles(folder, patterns)) {
            if (name.startsWith(u'~'))
                continue;
            const QString path = folder + pathSeparator() + name;
            runFileStatement(trap, [&] {
                if (isExistingFile(path) && FileAttributes(path) != HiddenArchiveOnly)
                    paths.append(collapseDoubledSeparators(path));
            });
        }
    }
    return paths;
}

} // namespace pantilo
