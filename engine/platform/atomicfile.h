#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// Writes encoded bytes to path as a PendingFile in the path's folder, committed when
// complete: whatever stood at the path (a file, a link, a named pipe) is replaced by the
// new file, never written through. Failures raise RuntimeError (70, 76, 61, 75, with the
// system's error kept) and leave nothing behind.
void writeFileAtomically(const QByteArray& bytes, const QString& path);

// A hidden name beside path for a file that is to get the name path once complete:
// "<folder>/.<name>.pantilo-<pid>-<random><extension>" ("/out/.a_0001.jpg.pantilo-812-3f9c01.jpg"
// for "/out/a_0001.jpg"), keeping the extension for programs that tell a file by it; without
// "<name>." when the name would grow too long. The process id tells the clean-up of a later run
// whether the file's run is still going.
QString hiddenWorkingPath(const QString& path);

// Gives a complete file written under a hidden working name (by PendingFile, which leaves
// it unsynced, or by another program) the name path, on the disk before it has that name.
// 0 when done, otherwise the system's error number.
int nameWorkingFile(const QString& working, const QString& path);

// The name a file of hiddenWorkingPath is to get ("a_0001.jpg" for
// ".a_0001.jpg.pantilo-812-3f9c01.jpg"); empty for any other name, and for a working name
// that was too long to carry it.
QString finalNameOfWorkingName(const QString& name);

// Removes the hidden files that runs which have ended (killed, or lost with the machine) left in
// the folder: files named by hiddenWorkingPath or by PendingFile, what other programs left
// beside them under their names, and claims on piece names that no run holds (StemClaims).
// Files of runs still going are left alone.
void removeLeftoversOfEndedRuns(const QString& folder);

} // namespace pantilo

namespace pantilo {

// A file written in a folder under no name there until it is complete, then given its
// name in one step by a rename, replacing whatever has that name (a link is replaced, not
// followed; a file linked elsewhere keeps its other names and its bytes): nothing partial is ever
// seen under a name, and a file never committed (even when the program ends abruptly) leaves
// nothing behind where the file system allows unnamed files (otherwise a hidden temporary file that
// the destructor removes).
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Opens the file in folder. Failures raise RuntimeError (70, 76, 61, 75).
    void open(const QString& folder);
    const QString& folder() const { return m_folder; }
    // Writes bytes at the end, or at an offset. Failures raise RuntimeError and leave the
    // file to be discarded.
    void write(const char* bytes, qint64 size);
    void writeAt(const char* bytes, qint64 size, qint64 offset);
    // Gives the complete file the name path (in the folder it was opened in), on the disk
    // first unless path is a hidden working name (nameWorkingFile then sees to it). Failures
    // raise RuntimeError; the file is then discarded.
    void commit(const QString& path);
    void discard();

private:
    int m_descriptor = -1;
    QString m_folder;
    QByteArray m_temporaryName; // of a named temporary file; empty for an unnamed one
};

} // namespace pantilo
