#pragma once

#include "engine/host/yield.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace pantilo {

// The separator of the paths the program builds and splits.
inline constexpr QChar pathSeparator()
{
    return QChar(u'/');
}

// True when a file or folder of that path exists; false on any error.
bool pathExists(const QString& path);

// True for a folder, false for anything else that exists, no value when the path cannot
// be examined. Callers compare with true, so a missing path is not a folder.
std::optional<bool> isFolderPath(const QString& path);

// The path made absolute (from the current folder) and clean ("a/../b/" gives
// "<current>/b"), by the text alone: links are not resolved, and a name that is not UTF-8
// keeps its bytes (see nativePath).
QString absoluteCleanPath(const QString& path);

// The characters after the last separator; the whole text when it has none.
QString fileNameOfPath(const QString& path);

// The folder of the file at path: "." for a bare name, "/" for a file in the root.
QString folderOfPath(const QString& path);

// Yields once, then deletes the file, falling back to deleteFileForced; never fails.
void deleteFileQuiet(const QString& path, const Yield& yield = processPendingEvents);

// Deletes the file, read-only or not; failures raise RuntimeError.
void deleteFileForced(const QString& path);

// Yields once; does nothing when pathExists(path); otherwise creates the file (never
// replacing one that appears meanwhile) with the given permissions and writes the bytes.
// Failures raise RuntimeError and leave no partial file.
void writeBytesToNewFile(const QByteArray& bytes, const QString& path,
                         const Yield& yield = processPendingEvents,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner
                                                                | QFileDevice::WriteOwner
                                                                | QFileDevice::ReadGroup
                                                                | QFileDevice::ReadOther);

} // namespace pantilo
