#pragma once

#include <QString>

#include <functional>

namespace pantilo {

// Gives the file-system path of the user's desktop folder; the empty text when the
// platform cannot tell it.
using DesktopFolderSource = std::function<QString()>;

// The folder the first start proposes for the pieces: the user's desktop folder (the XDG
// user folder, else ~/Desktop) when it exists, else the pictures folder when it exists, else
// the home folder. Many desktops have no desktop folder.
QString systemDesktopFolder();

// The desktop folder's path; the empty text when the platform cannot tell it.
QString desktopFolderPath(const DesktopFolderSource& desktopFolder);

// The desktop folder followed by the separator: "/home/ann/Desktop/". A desktop that cannot
// be had raises invalid procedure call (5).
QString defaultOutputFolder(const DesktopFolderSource& desktopFolder);

// The application title from the product name: the last blank and everything after it are
// removed, at least once and again while the text is longer than 40 characters.
// "Pantilo Software" gives "Pantilo". A text left without a blank raises 5.
QString applicationTitleFrom(const QString& productName);

} // namespace pantilo
