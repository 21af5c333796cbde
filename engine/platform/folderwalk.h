#pragma once

#include "engine/errors/errorreport.h"
#include "engine/host/dialogs.h"
#include "engine/host/yield.h"

#include <QString>
#include <QStringList>

namespace pantilo {

// The limit of a walked folder path (with its trailing separator) and of a folder name.
inline constexpr int folderLengthLimit = 260;

// The prompt of both folder browsers: the folder import's and the output folder's.
inline QString folderPrompt()
{
    return QStringLiteral("Please select folder:");
}

// The folder browser, opening at startFolder: the chosen folder without a trailing
// separator (the root keeps it), or the empty text when cancelled.
QString browseForFolder(Dialogs& dialogs, const QString& prompt, const QString& startFolder);

// True when the name holds a character whose code is below 32, from 127 to 159, or 63
// ("?"). Letters are taken as Unicode code points; a name whose bytes are not UTF-8 counts
// as holding "?" (see DirectoryEntry::validName).
bool hasUnsafeNameChars(const QString& name);

// True when the path names an existing file (a folder is none).
bool isExistingFile(const QString& path);

// The names of the files of folder (with or without a trailing separator) that match the
// wildcard pattern, hidden ones included, folders excluded, sorted by name. No message;
// a folder that cannot be listed gives no names.
QStringList listFolderFiles(const QString& folder, const QString& pattern);
// The same for the names that match any of the patterns.
QStringList listFolderFiles(const QString& folder, const QStringList& patterns);

// Whether the walk looks inside a folder: always for a root folder; otherwise unless its
// attribute value is exactly 22 (folder, hidden, system) or 1046 (the same plus reparse
// point). Other combinations of those bits are walked.
bool isWalkableFolder(bool isRootFolder, int attributes);

// Extends folders (paths ending with the separator) in place with their subfolders, level
// by level: breadth first when recurse is true, only the first level otherwise. Folders
// that cannot be read are dropped from the list silently; other errors are reported
// under AddFolder.expandSubfolders and the walk goes on. Yields at each folder and
// each subfolder. A folder that links lead to from several places is taken once, under the
// first path the walk meets it by. A request to stop now (requestStopNow) ends the walk
// with what it has found.
void expandSubfolders(QStringList& folders, bool recurse, Dialogs& dialogs,
                      const Yield& yield = processPendingEvents);

// The matching files of each folder of the list (paths ending with the separator), folder
// by folder, as full paths with doubled separators collapsed: names starting with "~" and
// files whose attribute value is exactly 34 (hidden and archive) are left out. A failure on
// one file is reported through trap when one is given, and skipped silently otherwise; the
// next file follows. A request to stop now ends the listing with what it has found.
QStringList matchingFilesOfFolders(const QStringList& folders, const QStringList& patterns,
                                   StepTrap* trap);

} // namespace pantilo
