#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pantilo {

// What the tool is not given of a source because reading it would cost far more than the tags
// are worth: the tool inflates a compressed PNG text chunk whole in memory, and follows a
// TIFF's chain of directories to its end (22 s a command for 20,000 directories), although a
// piece takes nothing from the directories after the first.
struct SourceTrimLimits {
    qint64 textBytes = 64LL * 1024 * 1024; // a text chunk's size, stored or inflated
    int laterDirectories = 64;             // directories after a TIFF's first
};

// The parts of one source to leave out of the copy the tool reads instead of it.
struct SourceTrim {
    QList<QPair<qint64, qint64>> chunksLeftOut; // PNG chunks, as offset and length
    qint64 nextDirectoryLink = -1; // where the first directory's link to the next is zeroed
    int linkBytes = 0;             // 4, or 8 in a BigTIFF

    bool isEmpty() const { return chunksLeftOut.isEmpty() && nextDirectoryLink < 0; }
};

// What to leave out of the file of these bytes: PNG text chunks (tEXt, zTXt, iTXt) larger than
// the limit, stored or inflated, and a TIFF's directories after its first when more of them
// follow than the limit. Nothing for other files, or when the bytes do not say.
SourceTrim sourceTrimOf(const uchar* data, qint64 size, const SourceTrimLimits& limits = {});

// The size the zlib stream inflates to, counted up to cap + 1 at most (a stream that goes on
// past cap bytes stops there): nothing is kept but one small buffer.
qint64 inflatedSizeUpTo(const uchar* data, qint64 size, qint64 cap);

// The sources the tool reads in place of the run's own: copies without their trim, in a folder
// of the run's tool folder that goes with this object (so that a killed run's copies go with
// that folder). A copy keeps the source's extension and modification time.
class TrimmedSources {
public:
    // The copy of the source the tool is to read; the source itself when it needs no trim or
    // no copy can be written.
    QString forTool(const QString& source, const QString& toolFolder,
                    const SourceTrimLimits& limits = {});

private:
    QString writeCopy(const QString& source, const QString& toolFolder,
                      const SourceTrimLimits& limits);

    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, QString> m_copies; // source: its copy, or itself
};

} // namespace pantilo
