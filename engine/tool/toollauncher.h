#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace pantilo {

// The system's own Perl, at its fixed place: the user's PATH never chooses the interpreter.
inline constexpr char ToolInterpreter[] = "/usr/bin/perl";

// The address space each tool process may take, unless a run sets another: a quarter of the
// memory the program can still take when asked, at least 256 MB and at most 4 GB. A tool that
// would take more ends with Perl's "Out of memory!", and its copy is reported, long before
// the machine runs short.
qint64 defaultToolMemoryLimit();

// How a run starts the metadata tool, a Perl program.
//
// The tool is given to the system's interpreter as a file to read, so its folder needs no
// permission to execute (TEMP may be mounted noexec). When the run begins, the tool's
// folder is opened and checked (ours, and nobody else may write to it), and so is the tool
// in it (a regular file of ours that nobody else may write); every start of the run then
// names the tool through that descriptor, "/proc/self/fd/<n>/exiftool", which the tool
// inherits. A folder put under the tool's path later is never run from, and the "lib"
// folder that the tool puts first in its module path is the one beside it in our folder.
// The tool loads no configuration file ("-config ''" comes first: a .ExifTool_config in
// HOME or beside the tool is never read, where EXIFTOOL_HOME would only move the first
// place it is looked for), and Perl takes no module path or option from the environment.
class ToolLauncher {
public:
    explicit ToolLauncher(const QString& toolPath,
                          QString interpreter = QString::fromLatin1(ToolInterpreter));
    ~ToolLauncher();
    ToolLauncher(const ToolLauncher&) = delete;
    ToolLauncher& operator=(const ToolLauncher&) = delete;

    const QString& toolPath() const { return m_toolPath; }
    // 0 when the tool can be started; otherwise the run-time error number: 53 when the tool
    // or the interpreter is missing, 70 when the tool or its folder is not to be trusted.
    int problem() const { return m_problem; }

    // The environment and what the child does before it runs the interpreter: a process
    // group of its own (a Ctrl+C at a terminal reaches only Pantilo) and the folder's
    // descriptor kept open; endsWithPantilo: the tool is ended when Pantilo ends.
    void prepare(QProcess& process, bool endsWithPantilo) const;
    const QString& program() const { return m_interpreter; }
    // The interpreter's arguments for the tool's.
    QStringList arguments(const QStringList& toolArguments) const;
    // The tool's folder through the descriptor, where a start may put an argument file.
    QString heldFolder() const;
    // The address space of the processes started from now on (RLIMIT_AS); 0: no limit.
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    qint64 memoryLimit() const { return m_memoryLimit; }

private:
    int check(const QString& toolPath);

    QString m_toolPath;
    QString m_interpreter;
    QString m_toolName;
    int m_folder = -1;    // the tool's folder, open from the check to the end of the run
    QString m_heldFolder; // the folder through m_folder
    int m_problem = 0;
    qint64 m_memoryLimit = defaultToolMemoryLimit();
};

// The arguments of one start of the tool as a process of its own. The names of files that
// are not UTF-8 would not survive as a process's arguments (they are passed as text); such
// a command goes to the tool in an argument file of the names' own bytes ("-@ <file>"), in
// the tool's folder, removed with this object.
class ToolProcessArguments {
public:
    ToolProcessArguments(const ToolLauncher& launcher, const QStringList& toolArguments);
    const QStringList& list() const { return m_list; }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QStringList m_list;
};

} // namespace pantilo
