#pragma once

#include <QString>

#include <functional>

namespace pantilo {

// Gives the file-system path of the user's desktop folder; the empty text when the
// platform cannot tell it.
using DesktopFolderSource = std::function<QString()>;

// The platform's answer: QStandardPaths' desktop location.
QString systemDesktopFolder();

// The special folder's path; folder 0 is the desktop, the only one the program asks for.
// The empty text when the folder is unknown or cannot be had.
QString GetSpecialFolderPath(int folderId, const DesktopFolderSource& desktopFolder);

// The desktop folder followed by the separator: "/home/ann/Desktop/". A desktop that cannot
// be had raises invalid procedure call (5).
QString DefaultOutputFolder(const DesktopFolderSource& desktopFolder);

// The application title from the product name: the last blank and everything after it are
// removed, at least once and again while the text is longer than 40 characters.
// "Pantilo Software" gives "Pantilo". A text left without a blank raises 5.
QString ApplicationTitleFrom(const QString& productName);

} // namespace pantilo
