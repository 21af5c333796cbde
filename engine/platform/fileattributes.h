#pragma once

#include <QString>

namespace pantilo {

// File attribute bits as the program compares them. Here a file is read-only when the
// user cannot write it, hidden when its name starts with ".", archive when it is not a
// folder, and a reparse point when it is a symbolic link; system is never set.
enum FileAttribute : int {
    ReadOnlyAttribute = 1,
    HiddenAttribute = 2,
    SystemAttribute = 4,
    DirectoryAttribute = 16,
    ArchiveAttribute = 32,
    ReparsePointAttribute = 1024,
};

// The attribute value of a file or folder (a trailing separator is allowed). A symbolic
// link reports its target's kind plus the reparse point bit. Raises 53 when the path does
// not exist, 76 when a part of it is not a folder, 70 when it cannot be examined.
int FileAttributes(const QString& path);

} // namespace pantilo
