/*
 * Gives the attribute bits of a path. The link bit comes from lstat, the folder or archive bit
 * from the target, hidden from the name, and read-only from mode bits plus an access check. A
 * failed lookup raises; ENOTDIR, ENAMETOOLONG and ELOOP raise the path-not-found number.
 */
#include "engine/platform/fileattributes.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

namespace {

// The path without its trailing separators; the root stays "/".
QByteArray withoutTrailingSeparators(const QString& path)
{
    QByteArray bytes = nativePath(path);
    // Trailing separators must go: lstat on "link/" resolves the link, so the reparse bit would be
    // lost.
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return bytes;
}

bool isHiddenName(const QByteArray& path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    // So "." and ".." are not hidden, while ".profile" is.
    return name.startsWith('.') && name != "." && name != "..";
}

bool isGroupMember(gid_t group)
{
    if (group == ::getegid())
        return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == group)
            return true;
    return false;
}

// The permission bits decide even for the superuser, who could write anyway: a file whose
// mode forbids writing is what users call read-only.
bool userMayWrite(const QByteArray& path, const struct stat& info)
{
    // The one write bit that applies is picked as the kernel picks it: owner first, then any group
    // the user belongs to, else others.
    mode_t writeBit = S_IWOTH;
    if (info.st_uid == ::geteuid())
        writeBit = S_IWUSR;
    else if (isGroupMember(info.st_gid))
        writeBit = S_IWGRP;
    // faccessat with AT_EACCESS adds what the bits cannot show, such as a read-only mount.
    return (info.st_mode & writeBit) != 0
           && ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

int errorNumberForLookup(int errnoValue)
{
    return errnoValue == ENOTDIR || errnoValue == ENAMETOOLONG || errnoValue == ELOOP
               ? int(PathNotFound)
               : errorNumberForErrno(errnoValue);
}

} // namespace

int FileAttributes(const QString& path)
{
    if (path.isEmpty())
        throw RuntimeError(FileNotFound);
    const QByteArray name = withoutTrailingSeparators(path);
    struct stat linkInfo {};
    if (::lstat(name.constData(), &linkInfo) != 0)
        throw RuntimeError(errorNumberForLookup(errno));
    int attributes = 0;
    struct stat info = linkInfo;
    if (S_ISLNK(linkInfo.st_mode)) {
        attributes |= ReparsePointAttribute;
        // A dangling link skips the hidden and read-only tests: it gives 1024 | 32 = 1056.
        if (::stat(name.constData(), &info) != 0)
            return attributes | ArchiveAttribute; // a link whose target is gone
    }
    attributes |= S_ISDIR(info.st_mode) ? DirectoryAttribute : ArchiveAttribute;
    if (isHiddenName(name))
        attributes |= HiddenAttribute;
    if (!userMayWrite(name, info))
        attributes |= ReadOnlyAttribute;
    return attributes;
}

} // namespace pantilo
