#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace pantilo {

// A folder of this process's own for the metadata tool, made in a folder that others may
// write to (TEMP, /tmp): "<base>/pantilo-<pid>-XXXXXX", mode 0700. Once made it is checked
// (a folder, not a link, ours, closed to everybody else) through a descriptor opened on it,
// and from then on reached only through that descriptor: "/proc/self/fd/<n>" goes on naming
// this folder when another user renames it and puts one of theirs under its name. It is
// removed, with what it holds, when the object ends.
class ToolFolder {
public:
    // Null when no folder can be made or trusted there; problem (when given) says why, and
    // error (when given) the system's error number when the folder could not be made.
    static std::unique_ptr<ToolFolder> create(const QString& base, QString* problem = nullptr,
                                              int* error = nullptr);
    ~ToolFolder();
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    // Where the folder was made, for messages.
    const QString& path() const { return m_path; }
    int descriptor() const { return m_descriptor; }
    // The folder through the descriptor held on it: "/proc/self/fd/<n>" (its path where /proc
    // is not mounted).
    const QString& heldPath() const { return m_heldPath; }
    // Removes what it holds and the folder, when the folder still stands under its name.
    // Allocates nothing, so a signal handler may call it; the destructor does it too.
    void removeNow() noexcept;

private:
    ToolFolder(QString path, QByteArray nativePath, int descriptor);

    QString m_path;
    QString m_heldPath;
    QByteArray m_nativePath; // the bytes of m_path, ready for the removal
    int m_descriptor = -1;   // open on the folder, closed on exec
    int m_lock = -1;         // the lock file in it, held while the folder is in use (RunLock)
    bool m_removed = false;
};

// "/proc/self/fd/<n>", the path of what the descriptor is open on, which stays that file or
// folder whatever is renamed meanwhile; fallback where /proc is not mounted (a container or
// chroot without it).
QString descriptorPath(int descriptor, const QString& fallback);

// The process id that a tool folder's name carries ("pantilo-4711-a8Zk2q" → 4711), 0 when
// the name is not one of a tool folder.
qint64 toolFolderProcessId(const QString& name);

// Removes the tool folders in base that runs of this user's left behind when they were
// killed: a folder of ours under a tool folder's name whose lock file's lock can be taken
// (RunLock), in whatever process namespace or on whatever host its run was; where locks do
// not work, or it has no lock file yet, one older than a day. Another user's folder, a link
// and the folder of a run still going are left alone. Returns how many were removed.
int removeStaleToolFolders(const QString& base);

} // namespace pantilo
