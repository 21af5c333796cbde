/*
 * Checks made through stat and kill: whether a descriptor still matches a name, whether a process
 * id is gone, and whether a file is ours with no group or other write bit.
 */
#include "engine/platform/ownership.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace pantilo {

bool isNamedAs(int descriptor, const char* name, int folder, bool followLink)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(descriptor, &held) == 0
           && ::fstatat(folder, name, &named, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool processHasEnded(qint64 processId)
{
    if (processId <= 0 || processId > INT_MAX || processId == ::getpid())
        return false;
    // Signal 0 only probes: EPERM means a process exists, so only ESRCH counts as ended.
    return ::kill(pid_t(processId), 0) != 0 && errno == ESRCH;
}

bool nobodyElseCanChange(const struct stat& info)
{
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace pantilo
