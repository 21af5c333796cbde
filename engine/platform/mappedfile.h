#pragma once

#include <QFile>
#include <QString>

namespace pantilo {

// A regular file's bytes mapped read-only, so that a big file costs address space, not
// memory, and guarded against the file shrinking under the mapping: another program may
// truncate it while we read, and a read of a page past its new end would end the program
// with SIGBUS. Such a read gives zero bytes instead, and the mapping remembers it: the
// caller asks truncated() when it is done and fails the file.
//
// A 10 MB JPEG cut to 4 KB by another program while its scan is walked: the walk sees
// zeros where the data was, and truncated() is true afterwards.
class MappedFile {
public:
    // Maps the whole file; data() is null when it is no regular file, is empty, or cannot be
    // mapped.
    explicit MappedFile(const QString& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The errno of a failed open (EINVAL for no regular file, see openRegularFile); 0 when
    // the file was opened.
    int openError() const { return m_openError; }
    const uchar* data() const { return m_data; }
    qint64 size() const { return m_size; }
    // Whether a read fell past the file's end since it was mapped, or the file is shorter
    // now than when it was mapped.
    bool truncated() const;

private:
    QFile m_file;
    uchar* m_data = nullptr;
    qint64 m_size = 0;
    int m_openError = 0;
    int m_guard = -1; // this mapping's slot in the table the bus-error handler reads
};

} // namespace pantilo
