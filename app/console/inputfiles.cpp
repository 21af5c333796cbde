/*
 * Turns command-line arguments, or a list of files, into input paths, each with the name the
 * report shows for it. collectInputFiles keeps any argument that is not a folder exactly as given,
 * even one that does not exist, so the run reports it later. A folder is walked with its
 * subfolders, and each matching file is named under the argument as typed. listedFiles reads names
 * from a file, or from standard input for "-", split on newlines or NULs.
 */
#include "app/console/inputfiles.h"

#include "engine/image/formats/inputformats.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pantilo {

namespace {

void addFolder(InputFiles& files, const QString& argument, const QString& folder,
               const QStringList& patterns, Dialogs& dialogs, ConsoleReport& report)
{
    // Failures during the walk name the argument and are cleared afterwards, so they are not
    // blamed on later input.
    report.setSubject(argument);
    QStringList folders{folder.endsWith(pathSeparator()) ? folder : folder + pathSeparator()};
    expandSubfolders(folders, true, dialogs, Yield());
    const QString shownFolder = argument.endsWith(pathSeparator()) ? argument.chopped(1) : argument;
    // A file that vanishes between its listing and its check is no input: skipped silently.
    for (const QString& path : matchingFilesOfFolders(folders, patterns, nullptr)) {
        files.paths.append(path);
        // Shown under the argument as written: "photos/2024/a.jpg" for "photos".
        const qsizetype common = folder.size() - (folder.endsWith(pathSeparator()) ? 1 : 0);
        files.names.append(shownFolder + path.mid(common));
    }
    report.setSubject({});
}

// Everything the descriptor gives up to its end; the error number when a read fails.
int readAll(int descriptor, QByteArray& bytes)
{
    char buffer[65536];
    for (;;) {
        // An interrupted read (EINTR) is retried, and a read of 0 bytes marks the end.
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0)
            return 0;
        if (count > 0)
            bytes.append(buffer, count);
        else if (errno != EINTR)
            return errno;
    }
}

} // namespace

QStringList readableExtensions()
{
    return inputExtensions();
}

InputFiles collectInputFiles(const QStringList& arguments, const QStringList& extensions,
                             Dialogs& dialogs, ConsoleReport& report)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(extension == u'*' ? extension : QStringLiteral("*.") + extension);
    InputFiles files;
    for (const QString& argument : arguments) {
        const QString path = absoluteCleanPath(argument);
        // Only a definite true counts as a folder; anything else is kept as a file path.
        if (isFolderPath(path) == true) {
            addFolder(files, argument, path, patterns, dialogs, report);
        } else {
            files.paths.append(path);
            files.names.append(argument);
        }
    }
    return files;
}

std::variant<QStringList, QString> listedFiles(const QString& source, bool nulSeparated)
{
    const bool standardInput = source == u'-';
    const int descriptor =
        standardInput ? STDIN_FILENO : ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes;
    const int error = descriptor < 0 ? errno : readAll(descriptor, bytes);
    if (!standardInput && descriptor >= 0)
        ::close(descriptor);
    if (error != 0)
        return QStringLiteral("cannot read the list of files '%1': %2")
            .arg(source, QString::fromLocal8Bit(std::strerror(error)));
    QStringList names;
    // Empty names are dropped, so blank lines and a trailing separator add no entries.
    for (const QByteArray& name : bytes.split(nulSeparated ? '\0' : '\n')) {
        if (!name.isEmpty())
            names.append(pathFromNative(name));
    }
    return names;
}

} // namespace pantilo
