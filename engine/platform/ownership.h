#pragma once

#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>

namespace pantilo {

// Whether the file the descriptor holds is the one the name stands for now (in folder, or
// from the current folder): a run that gave a file up may have removed or replaced it since.
// A link at the name is followed only when asked. Safe in a signal handler.
bool isNamedAs(int descriptor, const char* name, int folder = AT_FDCWD, bool followLink = false);

// Whether the process that left a file behind has ended: a process id of ours that no process
// has any more. This process, one that exists (whoever owns it) and no process id at all
// (0, or out of range) are not judged ended.
bool processHasEnded(qint64 processId);

// Whether the file is ours and nobody else may change it.
bool nobodyElseCanChange(const struct stat& info);

} // namespace pantilo
