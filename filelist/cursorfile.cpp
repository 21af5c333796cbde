/*
 * Loads pointer image files as QCursor objects. The file is read whole and decoded by its content
 * through QImageReader. The hot spot is taken from the .cur header bytes and used only when it
 * lies inside the decoded image.
 */
#include "filelist/cursorfile.h"

#include "engine/errors/runtimeerror.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace pantilo {

namespace {

// The file header (reserved, type, count) and one 16-byte directory entry.
constexpr int headerSize = 6;
constexpr int directoryEntrySize = 16;
constexpr quint16 cursorType = 2;

quint16 wordAt(const QByteArray& bytes, int offset)
{
    // Callers check the length before reading, so offset + 2 always lies within the bytes.
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    // The existence check comes first so that a missing file raises FileNotFound rather than an
    // open failure.
    if (!file.exists())
        throw RuntimeError(FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(file.error() == QFileDevice::PermissionsError ? PermissionDenied
                                                                         : PathFileAccessError);
    return file.readAll();
}

} // namespace

std::optional<QPoint> cursorHotSpot(const QByteArray& fileBytes)
{
    // At least 6 + 16 = 22 bytes are needed to reach the first entry's hot spot.
    if (fileBytes.size() < headerSize + directoryEntrySize)
        return std::nullopt;
    // Reserved must be 0, type 2 (cursor), and at least one image must be listed.
    const bool isCursor = wordAt(fileBytes, 0) == 0 && wordAt(fileBytes, 2) == cursorType
                          && wordAt(fileBytes, 4) >= 1;
    if (!isCursor)
        return std::nullopt;
    // The first entry starts at byte 6, and its hot spot x and y sit at bytes 10 and 12 of the
    // file.
    return QPoint(wordAt(fileBytes, headerSize + 4), wordAt(fileBytes, headerSize + 6));
}

QCursor loadCursorFile(const QString& path)
{
    QByteArray bytes = readWholeFile(path);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The format is decided by the bytes, not the file's extension.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw RuntimeError(InvalidPicture);
    const std::optional<QPoint> hotSpot = cursorHotSpot(bytes);
    // A hot spot outside the image falls back to the constructor's default hot spot.
    if (hotSpot && image.rect().contains(*hotSpot))
        return QCursor(QPixmap::fromImage(image), hotSpot->x(), hotSpot->y());
    return QCursor(QPixmap::fromImage(image));
}

} // namespace pantilo
