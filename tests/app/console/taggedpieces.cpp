/*
 * Helpers for checking that split pieces carry a camera make. They write a tagged picture through
 * exiftool, list a folder's files, and ask exiftool about all pieces in a single JSON run. The PNG
 * helpers build a raw chunk with its length and CRC and splice it in front of the last 12 bytes of
 * a PNG.
 */
#include "tests/app/console/taggedpieces.h"

#include "tests/support/sandbox.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

QString runExifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    // The wait's result is ignored: on a timeout, or when the tool cannot start, whatever output
    // was read, possibly nothing, is returned.
    tool.waitForFinished(120000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString writeTaggedPicture(SandBox& box, const QString& name, int width, int height,
                           const char* format, const QStringList& moreTags)
{
    const QString path = box.writeImage(name, width, height, format);
    runExifTool(QStringList{QStringLiteral("-overwrite_original"),
                            QStringLiteral("-Make=") + QLatin1String(CameraMake)}
                + moreTags + QStringList{path});
    return path;
}

QStringList namedFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList hiddenFiles(const QString& folder)
{
    QStringList hidden;
    // Hidden here means a name starting with a dot; QDir::Hidden is needed so that such names are
    // listed at all.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.startsWith(u'.'))
            hidden << name;
    }
    return hidden;
}

QStringList untaggedPieces(const QString& folder)
{
    QStringList untagged;
    const QStringList names = namedFiles(folder);
    // With no files exiftool would get no paths, so the empty result is returned without running
    // it.
    if (names.isEmpty())
        return untagged;
    // One tool run for all, as JSON: no name or value can pass for another piece's.
    QStringList arguments{QStringLiteral("-j"), QStringLiteral("-FileName"),
                          QStringLiteral("-Make")};
    for (const QString& name : names)
        arguments << folder + u'/' + name;
    const QJsonArray pieces = QJsonDocument::fromJson(runExifTool(arguments).toUtf8()).array();
    QSet<QString> tagged;
    for (const QJsonValue& piece : pieces) {
        // A piece counts as tagged only when its Make equals CameraMake exactly; a missing key
        // gives an empty string and leaves the piece untagged.
        if (piece[QLatin1String("Make")].toString() == QLatin1String(CameraMake))
            tagged << piece[QLatin1String("FileName")].toString();
    }
    // Both checks run for every name, so one file can give two lines, the untagged one first.
    for (const QString& name : names) {
        if (!tagged.contains(name))
            untagged << name + QStringLiteral(": untagged");
        if (QImage(folder + u'/' + name).isNull())
            untagged << name + QStringLiteral(": does not decode");
    }
    return untagged;
}

namespace {

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

} // namespace

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The CRC covers the type and the data but not the length field.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32Of(type + data));
}

QByteArray withChunkBeforeEnd(const QByteArray& png, const QByteArray& chunk)
{
    // The new chunk goes just before the last 12 bytes, which for a PNG ending in an empty IEND
    // chunk are that chunk's length, type and CRC.
    const qsizetype endChunk = png.size() - 12; // IEND: length, type and CRC
    return png.left(endChunk) + chunk + png.mid(endChunk);
}
