#pragma once

#include "engine/tool/jpegheadercopy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace pantilo {

// What tells a file that the tool wrote from one it left alone: it writes a new file and
// renames it into place.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// A piece (or a stand-in of the pieces) as it was before the tool copied tags into it, so
// that what the tool did there can be put on the later pieces of its source.
struct FirstPiece {
    QString piece;
    QByteArray before; // its bytes, when kept; empty otherwise
    FileStamp stamp;
    QStringList waiting; // later pieces of the source, sent ahead of it: waiting for the outcome

    // What the tool did to it, seen once its command is through.
    struct Outcome {
        bool written = false; // the tool wrote the file
        // The segments it wrote, when its bytes before were kept and it changed nothing else.
        std::optional<JpegHeaderCopy> header;
    };

    static FirstPiece observe(const QString& piece, bool keepingBytes);
    Outcome outcome() const;
    // The start of image and the segments that open it; empty when its bytes were not kept.
    QByteArray opening() const;
};

// Stand-ins of pieces handed to the tool, each under a name of its own (one may still be with
// the tool) in a folder that goes with this.
class StandIns {
public:
    // The stand-in's path, in the tool's folder as the tool reaches it (its path through a
    // descriptor the tool inherits) or, without one, in the temporary folder; empty when it
    // cannot be written.
    QString write(const QByteArray& standIn, const QString& toolFolder);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_count = 0;
};

} // namespace pantilo
