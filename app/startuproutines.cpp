/*
 * Finds the default output folder and shortens the product name into a title at startup; both
 * raise RuntimeError(InvalidCall) when they cannot produce a result.
 */
#include "startuproutines.h"

#include "pathroutines.h"
#include "runtimeerror.h"

#include <QStandardPaths>

namespace pantilo {

namespace {
constexpr int desktopFolderId = 0;
constexpr int longestTitle = 40;
} // namespace

QString systemDesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString GetSpecialFolderPath(int folderId, const DesktopFolderSource& desktopFolder)
{
    // Any id other than 0, or an empty source function, gives the empty text.
    if (folderId != desktopFolderId || !desktopFolder)
        return {};
    return desktopFolder();
}

QString DefaultOutputFolder(const DesktopFolderSource& desktopFolder)
{
    const QString desktop = GetSpecialFolderPath(desktopFolderId, desktopFolder);
    if (desktop.isEmpty())
        throw RuntimeError(InvalidCall);
    return desktop + pathSeparator();
}

QString ApplicationTitleFrom(const QString& productName)
{
    QString title = productName;
    // The text is cut at least once, then again while it exceeds 40 characters: "Pantilo Software"
    // gives "Pantilo".
    do {
        const qsizetype lastBlank = title.lastIndexOf(u' ');
        if (lastBlank < 0)
            throw RuntimeError(InvalidCall);
        title.truncate(lastBlank);
    } while (title.size() > longestTitle);
    return title;
}

} // namespace pantilo
