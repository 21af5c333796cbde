#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pantilo {

class OwnDecoder;
class RowSource;

enum class InputFormat { Unknown, Bmp, Jpeg, Gif, Png, Tiff, Webp, Heif, Avif };

// One picture format the program reads: how its files are told apart, named and decoded.
// Everything that depends on the input format asks this table; a new format is its codec's
// files and one row here.
struct InputFormatEntry {
    InputFormat format = InputFormat::Unknown;
    const char* mimeType = nullptr;
    QStringList extensions; // lower case, the usual one first
    // Whether a file's first bytes (at least SignatureBytes of them, when the file has as
    // many) are this format's.
    bool (*matches)(const uchar* start, qint64 size) = nullptr;
    // Whether the file's compressed data can hold the size its header declares (see
    // checkDataSuffices); null: the size guard alone judges.
    bool (*dataSuffices)(const uchar* data, qint64 size) = nullptr;
    // The rows of a file to stream (null for a file of a kind the format's row source
    // leaves to the whole-picture path); null: always decoded whole.
    std::unique_ptr<RowSource> (*openRows)(const QString& path) = nullptr;
    // The program's own whole-picture decoder for the file (null where the image reader
    // decodes it right); null: the image reader alone.
    std::unique_ptr<OwnDecoder> (*openOwn)(const QString& path) = nullptr;
    // How the file's picture is turned to be shown.
    QImageIOHandler::Transformations (*transformation)(const QString& path) = nullptr;
    // The colour profile embedded in the file; the decoded picture serves the formats whose
    // profile only the decoder reads. Null: the format's files carry none we keep.
    QByteArray (*iccProfile)(const QString& path, const QImage& decoded) = nullptr;
};

// The bytes a signature test needs at most.
inline constexpr qint64 SignatureBytes = 12;

// Every format, in the order the file dialog lists their extensions.
const std::vector<InputFormatEntry>& inputFormats();

// The format whose signature the bytes (a file's first ones) carry; Unknown for none.
InputFormat sniffInputFormat(const uchar* start, qint64 size);
// The same for the file at path, read as a regular file only; Unknown for any other.
InputFormat sniffInputFormat(const QString& path);
// The format's row; null for Unknown.
const InputFormatEntry* inputFormatEntry(InputFormat format);

// Every format's extensions, in the table's order: "bmp", "jpg", "jpeg", ...
QStringList inputExtensions();
// The file dialog's filter, in Qt's form: "Image Files (*.bmp *.jpg ...)".
QString inputFileFilter();
// Every format's MIME type, in the table's order, as the desktop file lists them.
QStringList inputMimeTypes();

} // namespace pantilo
