#pragma once

#include <QFile>
#include <QImageReader>
#include <QString>

namespace pantilo {

// Qt's image reader on a picture file opened by openRegularFile, for a name that is not
// UTF-8 and a path that names no regular file alike. The reader is given the file, not
// its name, so it tells the format by the content alone. A file that does not open
// leaves the reader without a device: it reads nothing and reports a device error.
class NativeImageReader {
public:
    explicit NativeImageReader(const QString& path);
    NativeImageReader(const NativeImageReader&) = delete;
    NativeImageReader& operator=(const NativeImageReader&) = delete;

    QImageReader& reader() { return m_reader; }

private:
    QFile m_file;
    QImageReader m_reader;
};

} // namespace pantilo
