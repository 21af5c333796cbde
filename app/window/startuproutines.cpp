/*
 * Works out the folder the first start proposes and the window title taken from the product name.
 * The desktop folder comes from a source the caller passes in. A missing source and an empty path
 * are treated alike.
 */
#include "app/window/startuproutines.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/pathroutines.h"

#include <QStandardPaths>

namespace pantilo {

namespace {
constexpr int longestTitle = 40;
} // namespace

QString systemDesktopFolder()
{
    // The desktop folder is tried first, then the pictures folder. Each counts only when the
    // platform names it and it is a folder.
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::PicturesLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && isFolderPath(folder) == true)
            return folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

QString desktopFolderPath(const DesktopFolderSource& desktopFolder)
{
    // An unset source means the same as a platform that cannot tell.
    if (!desktopFolder)
        return {};
    return desktopFolder();
}

QString defaultOutputFolder(const DesktopFolderSource& desktopFolder)
{
    const QString desktop = desktopFolderPath(desktopFolder);
    if (desktop.isEmpty())
        throw RuntimeError(InvalidCall);
    return desktop + pathSeparator();
}

QString applicationTitleFrom(const QString& productName)
{
    QString title = productName;
    // At least one cut happens even for a short name. "Pantilo Software" has its last blank at 7,
    // so it is cut to "Pantilo", whose 7 characters stop the loop.
    do {
        const qsizetype lastBlank = title.lastIndexOf(u' ');
        if (lastBlank < 0)
            throw RuntimeError(InvalidCall);
        title.truncate(lastBlank);
    } while (title.size() > longestTitle);
    return title;
}

} // namespace pantilo
