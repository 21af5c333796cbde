#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// Where a run places the metadata tool: the TEMP folder when TEMP is set, otherwise the
// user's private runtime folder, followed by "/exiftool".
QString toolPath();

// The tool's program as built into Pantilo; raises 53 when it is missing.
QByteArray loadToolImage();

// Whether an existing file at the tool path may be run: only a regular file (a symbolic
// link is not followed) that the user owns and nobody else can write.
enum class ToolFileState { Absent, Trusted, Untrusted };
ToolFileState examineToolFile(const QString& path);

} // namespace pantilo
