#pragma once

#include "engine/host/yield.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>

namespace pantilo {

class ToolFolder;

// Where a run places the metadata tool: "exiftool" in the folder of this process's
// ToolPlacement, reached through the descriptor held on it; without one, the TEMP folder
// when TEMP is set, otherwise the user's private runtime folder, followed by "/exiftool".
QString toolPath();

// The folder a ToolPlacement makes its tool folder in: TEMP when set, otherwise the
// system's temporary folder.
QString toolFolderBase();

// What is wrong with the temporary folder, by the system's error number of what failed
// there: plain words naming it (and TEMP when it came from there); the system's own words
// for an error without plain ones.
QString temporaryFolderProblem(const QString& base, int error);

// The tool's own folder for as long as this object lives, one for the window and one for a
// command-line run. On making it, the folders that killed runs left in the same place are
// removed. It is removed when the object ends, on an uncaught exception (std::terminate),
// and by removeNow, which a signal handler that ends the program calls. When no folder can
// be made there, toolPath() stays at TEMP's tool place, whose file the run checks as always.
class ToolPlacement {
public:
    ToolPlacement();
    ~ToolPlacement();
    ToolPlacement(const ToolPlacement&) = delete;
    ToolPlacement& operator=(const ToolPlacement&) = delete;

    bool isPlaced() const { return m_folder != nullptr; }
    // Why the tool has no room of its own, in plain words naming the temporary folder ("the
    // temporary folder /tmp/x (TEMP) does not exist", "... cannot be written to", "... is
    // full"); empty when the folder was made with room for the tool.
    const QString& problem() const { return m_problem; }
    // Where the folder was made, for messages; empty when none was.
    QString folderPath() const;

    // Removes the placed folder at once; safe in a signal handler.
    static void removeNow() noexcept;

private:
    std::unique_ptr<ToolFolder> m_folder;
    QString m_problem;
    std::terminate_handler m_previousTerminate = nullptr;
};

// The tool's program as built into Pantilo; raises 53 when it is missing.
QByteArray loadToolImage();

// Whether an existing file at the tool path may be run: only a regular file (a symbolic
// link is not followed) that the user owns and nobody else can write.
enum class ToolFileState { Absent, Trusted, Untrusted };
ToolFileState examineToolFile(const QString& path);

// Writes the tool's program (image) at path when no file stands there, yielding first, and
// tells whether what stands there now may be run; a failed write raises what writing raises.
ToolFileState placeToolFile(const QString& path, const QByteArray& image, const Yield& yield);

} // namespace pantilo
