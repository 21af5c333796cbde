#include "engine/tool/firstpiece.h"

#include <QFile>

#include <sys/stat.h>

namespace pantilo {

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

FileStamp FileStamp::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_ino, info.st_size,
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool FileStamp::operator==(const FileStamp& other) const
{
    return exists == other.exists && inode == other.inode && size == other.size
           && modified == other.modified;
}

FirstPiece FirstPiece::observe(const QString& piece, bool keepingBytes)
{
    return FirstPiece{
        piece, keepingBytes ? contentsOf(piece) : QByteArray(), FileStamp::of(piece), {}};
}

// The tool has renamed its new file into place; the old one is its backup until deleted.
FirstPiece::Outcome FirstPiece::outcome() const
{
    Outcome outcome;
    outcome.written = FileStamp::of(piece) != stamp;
    if (outcome.written && !before.isEmpty())
        outcome.header = JpegHeaderCopy::learn(before, contentsOf(piece));
    return outcome;
}

QByteArray FirstPiece::opening() const
{
    return before.left(jpegOpeningLength(before));
}

QString StandIns::write(const QByteArray& standIn, const QString& toolFolder)
{
    // Beside the tool, in the run's private folder when it has one: a killed run's stand-ins
    // then go with its tool folder, which the next run removes.
    if (!m_folder && !toolFolder.isEmpty())
        m_folder = std::make_unique<QTemporaryDir>(toolFolder + QStringLiteral("/standins-XXXXXX"));
    if (!m_folder || !m_folder->isValid())
        m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return {};
    const QString path = m_folder->filePath(QStringLiteral("standin%1.jpg").arg(++m_count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(standIn) != standIn.size())
        return {};
    return path;
}

} // namespace pantilo
