/*
 * Builds, writes and reads the JSON record of a cut. manifestOf fills a Manifest from an entry's
 * naming, manifestJson turns it into indented JSON, and writeManifest stores that atomically.
 * readManifest and manifestFromJson turn a file back into a Manifest or a one-line message.
 * Reading helpers throw BadField naming a field that is missing or out of range; manifestFromJson
 * turns that, or a RuntimeError from building the grid, into text. A name with escaped bytes is
 * stored twice, as text and as base64 bytes, and reading prefers the bytes.
 */
#include "engine/split/manifest.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

namespace pantilo {

namespace {

// readManifest refuses a larger file before reading any of it.
constexpr qint64 LargestManifest = qint64(1) << 30; // bytes; far beyond any real grid's record

// JSON holds text; a name that is not UTF-8 also gets its bytes, which reading prefers.
void putName(QJsonObject& object, const QString& key, const QString& name)
{
    // The text form is written for every name. The Bytes key is added only when the name holds
    // escaped bytes, as in "file" beside "fileBytes".
    object.insert(key, name);
    if (hasEscapedBytes(name))
        object.insert(key + QStringLiteral("Bytes"),
                      QString::fromLatin1(nativePath(name).toBase64()));
}

QString nameAt(const QJsonObject& object, const QString& key)
{
    // The Bytes key wins when it is present and a string. Otherwise the text is used, which is
    // empty when it too is missing.
    const QJsonValue bytes = object.value(key + QStringLiteral("Bytes"));
    if (bytes.isString())
        return pathFromNative(QByteArray::fromBase64(bytes.toString().toLatin1()));
    return object.value(key).toString();
}

QJsonObject pieceObject(const ManifestPiece& piece)
{
    QJsonObject object;
    // A skipped piece has no file; its fill is written as #AARRGGBB, so the colour's alpha is
    // kept.
    if (piece.skipped) {
        object.insert(QStringLiteral("skipped"), true);
        object.insert(QStringLiteral("fill"), QColor::fromRgba(piece.fill).name(QColor::HexArgb));
    } else {
        putName(object, QStringLiteral("file"), piece.fileName);
    }
    object.insert(QStringLiteral("number"), piece.place.number);
    object.insert(QStringLiteral("row"), piece.place.row);
    object.insert(QStringLiteral("column"), piece.place.column);
    object.insert(QStringLiteral("x"), piece.place.rect.x());
    object.insert(QStringLiteral("y"), piece.place.rect.y());
    object.insert(QStringLiteral("w"), piece.place.rect.width());
    object.insert(QStringLiteral("h"), piece.place.rect.height());
    // Digests are written only when known, so a record without them reads back with empty digests.
    if (!piece.pixelDigest.isEmpty())
        object.insert(QStringLiteral("pixels"), QString::fromLatin1(piece.pixelDigest));
    if (!piece.blockDigest.isEmpty())
        object.insert(QStringLiteral("blocks"), QString::fromLatin1(piece.blockDigest));
    return object;
}

QJsonObject gridObject(const PieceGrid& grid)
{
    QJsonObject object;
    // A tiled grid is stored by its tile size, since its rows and columns depend on the picture.
    // gridFrom tells the two forms apart by tileWidth.
    if (grid.isTiled()) {
        object.insert(QStringLiteral("tileWidth"), grid.tileSize().width());
        object.insert(QStringLiteral("tileHeight"), grid.tileSize().height());
    } else {
        object.insert(QStringLiteral("rows"), grid.rows());
        object.insert(QStringLiteral("columns"), grid.columns());
    }
    object.insert(QStringLiteral("overlap"), grid.overlap());
    return object;
}

QString orderName(PieceOrder order)
{
    switch (order) {
    case PieceOrder::Columns:
        return QStringLiteral("columns");
    case PieceOrder::Reverse:
        return QStringLiteral("reverse");
    case PieceOrder::Rows:
        break;
    }
    // Rows, and any value the switch does not name, give "rows".
    return QStringLiteral("rows");
}

// A value the reading found wrong, with the field it is about.
struct BadField {
    QString field;
};

// Refuses a value that is not a JSON number, is below least, is above the int range, or has a
// fraction. A missing key fails isDouble. Example: 3.0 reads as 3; 3.5 fails, since qint64(3.5) is
// 3.
int whole(const QJsonObject& object, const char* key, int least)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(-1.0);
    if (!value.isDouble() || number < least || number > std::numeric_limits<int>::max()
        || number != double(qint64(number)))
        throw BadField{QLatin1String(key)};
    return int(number);
}

PieceGrid gridFrom(const QJsonObject& object)
{
    // Only the presence of tileWidth picks the tiled form; tileHeight is then required too.
    const bool tiled = object.contains(QLatin1String("tileWidth"));
    const PieceGrid grid = tiled ? PieceGrid::ofTileSize(
                               QSize(whole(object, "tileWidth", 1), whole(object, "tileHeight", 1)))
                                 : PieceGrid(whole(object, "rows", 1), whole(object, "columns", 1));
    // overlap is required in both forms. A grid that PieceGrid refuses raises RuntimeError, which
    // manifestFromJson reports as a wrong grid.
    return grid.withOverlap(whole(object, "overlap", 0));
}

PieceFormat formatNamed(const QString& name)
{
    // Accepts exactly the names pieceFormatName writes, so writing and reading match; anything
    // else is a bad pieceFormat.
    for (PieceFormat format : {PieceFormat::Bmp, PieceFormat::Jpeg, PieceFormat::Png}) {
        if (pieceFormatName(format) == name)
            return format;
    }
    throw BadField{QStringLiteral("pieceFormat")};
}

ManifestPiece pieceFrom(const QJsonObject& object)
{
    ManifestPiece piece;
    // A missing skipped key reads as false.
    piece.skipped = object.value(QLatin1String("skipped")).toBool();
    // A skipped piece without fill keeps the default 0xffffffff, which is opaque white.
    if (piece.skipped && object.contains(QLatin1String("fill"))) {
        const QColor fill = QColor::fromString(object.value(QLatin1String("fill")).toString());
        if (!fill.isValid())
            throw BadField{QStringLiteral("fill")};
        piece.fill = fill.rgba();
    }
    piece.fileName = nameAt(object, QStringLiteral("file"));
    // A written piece must name a file in the record's own folder, so empty names and names with a
    // slash are refused. A skipped piece's name is not checked.
    if (!piece.skipped && (piece.fileName.isEmpty() || piece.fileName.contains(u'/')))
        throw BadField{QStringLiteral("file")};
    // number, row and column are read without checks; missing ones give 0.
    piece.place.number = object.value(QLatin1String("number")).toInteger();
    piece.place.row = object.value(QLatin1String("row")).toInteger();
    piece.place.column = object.value(QLatin1String("column")).toInteger();
    // Read into locals one at a time because the order in which arguments are evaluated is
    // unspecified. This way a bad x is always reported before a bad y, w or h.
    const int x = whole(object, "x", 0);
    const int y = whole(object, "y", 0);
    const int width = whole(object, "w", 1);
    piece.place.rect = QRect(x, y, width, whole(object, "h", 1));
    piece.pixelDigest = object.value(QLatin1String("pixels")).toString().toLatin1();
    piece.blockDigest = object.value(QLatin1String("blocks")).toString().toLatin1();
    return piece;
}

Manifest manifestFrom(const QJsonObject& root)
{
    // A version above Manifest::Version is refused. Versions 1 and 2 read the same way, and the
    // difference is carried by blockAligned.
    if (whole(root, "version", 1) > Manifest::Version)
        throw BadField{QStringLiteral("version")};
    Manifest manifest;
    manifest.sourcePath = nameAt(root, QStringLiteral("sourcePath"));
    // Read before height for the same reason as the piece's x and y: errors are reported in a
    // fixed order.
    const int width = whole(root, "width", 1);
    manifest.pictureSize = QSize(width, whole(root, "height", 1));
    manifest.grid = gridFrom(root.value(QLatin1String("grid")).toObject());
    manifest.format = formatNamed(root.value(QLatin1String("pieceFormat")).toString());
    manifest.blockAligned = root.value(QLatin1String("blockAligned")).toBool();
    manifest.nameTemplate = root.value(QLatin1String("template")).toString();
    // A missing start reads as 1, and a missing or unknown order falls back to rows instead of
    // failing.
    manifest.numbering.start = root.value(QLatin1String("start")).toInteger(1);
    const auto order = pieceOrderNamed(root.value(QLatin1String("order")).toString());
    manifest.numbering.order = order.value_or(PieceOrder::Rows);
    for (const QJsonValue& piece : root.value(QLatin1String("pieces")).toArray())
        manifest.pieces.append(pieceFrom(piece.toObject()));
    // A record with no pieces is refused.
    if (manifest.pieces.isEmpty())
        throw BadField{QStringLiteral("pieces")};
    return manifest;
}

} // namespace

QString Manifest::sourceName() const
{
    return fileNameOfPath(sourcePath);
}

Manifest manifestOf(const QString& sourcePath, const EntryNaming& naming, const SourceName& source,
                    PieceFormat format)
{
    Manifest manifest;
    manifest.sourcePath = sourcePath;
    manifest.pictureSize = naming.pictureSize;
    manifest.grid = naming.grid;
    manifest.format = format;
    manifest.nameTemplate = naming.nameTemplate.text();
    manifest.numbering = naming.numbering;
    // Every index below the naming's count gets an entry, in index order. None is skipped and none
    // has a digest yet.
    const qint64 count = naming.pieceCount();
    manifest.pieces.reserve(count);
    for (qint64 index = 0; index < count; ++index)
        manifest.pieces.append(ManifestPiece{
            naming.pieceFileName(source, index), naming.place(index), false, 0xffffffff, {}, {}});
    return manifest;
}

QString manifestFileName(const EntryNaming& naming, const SourceName& source)
{
    // Example: "Holiday.v2.jpg" as copy 2 gives "Holiday.v2 (2).pieces.json" with {name} and
    // "Holiday (2).pieces.json" otherwise, matching the part the pieces' names use.
    const QString part = naming.nameTemplate.usesName() ? source.name : source.base;
    return part + source.copySuffix() + QStringLiteral(".pieces.json");
}

QByteArray pixelDigest(const QImage& pixels)
{
    const QImage argb = pixels.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Only width × 4 bytes of each line are hashed, leaving out any padding at the end of a scan
    // line, so the stride never changes the digest.
    const qsizetype rowBytes = qsizetype(argb.width()) * 4;
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(QByteArrayView(argb.constScanLine(y), rowBytes));
    // The result is "sha256:" followed by 64 lowercase hex digits.
    return "sha256:" + hash.result().toHex();
}

QString pieceFormatName(PieceFormat format)
{
    switch (format) {
    case PieceFormat::Bmp:
        return QStringLiteral("bmp");
    case PieceFormat::Png:
        return QStringLiteral("png");
    case PieceFormat::Jpeg:
        break;
    }
    // Jpeg, and any value the switch does not name, give "jpeg".
    return QStringLiteral("jpeg");
}

QByteArray manifestJson(const Manifest& manifest)
{
    QJsonObject root;
    root.insert(QStringLiteral("version"), manifest.blockAligned ? 2 : 1);
    // "source" is written for whoever reads the file, but manifestFrom reads only sourcePath and
    // derives the name again through sourceName.
    putName(root, QStringLiteral("source"), manifest.sourceName());
    putName(root, QStringLiteral("sourcePath"), manifest.sourcePath);
    root.insert(QStringLiteral("width"), manifest.pictureSize.width());
    root.insert(QStringLiteral("height"), manifest.pictureSize.height());
    root.insert(QStringLiteral("grid"), gridObject(manifest.grid));
    root.insert(QStringLiteral("pieceFormat"), pieceFormatName(manifest.format));
    // Written only when true; reading a missing key gives false.
    if (manifest.blockAligned)
        root.insert(QStringLiteral("blockAligned"), true);
    root.insert(QStringLiteral("template"), manifest.nameTemplate);
    root.insert(QStringLiteral("start"), manifest.numbering.start);
    root.insert(QStringLiteral("order"), orderName(manifest.numbering.order));
    QJsonArray pieces;
    for (const ManifestPiece& piece : manifest.pieces)
        pieces.append(pieceObject(piece));
    root.insert(QStringLiteral("pieces"), pieces);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::variant<Manifest, QString> manifestFromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse failure is reported with Qt's message and the byte offset where parsing stopped.
    if (document.isNull())
        return QStringLiteral("it is not JSON (%1 at byte %2)")
            .arg(error.errorString())
            .arg(error.offset);
    // Valid JSON that is an array rather than an object is refused.
    if (!document.isObject())
        return QStringLiteral("it holds no record of a cut");
    try {
        return manifestFrom(document.object());
    } catch (const BadField& bad) {
        return QStringLiteral("its field \"%1\" is missing or wrong").arg(bad.field);
    } catch (const RuntimeError&) { // a grid no cut can have
        return QStringLiteral("its field \"grid\" is wrong");
    }
}

void writeManifest(const Manifest& manifest, const QString& path)
{
    writeFileAtomically(manifestJson(manifest), path);
}

std::variant<Manifest, QString> readManifest(const QString& path)
{
    const QString problemOpening = QStringLiteral("Cannot read the manifest %1: %2.");
    QFile file;
    if (!openRegularFile(file, path))
        return problemOpening.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > LargestManifest)
        return problemOpening.arg(path, QStringLiteral("it is too large"));
    const QByteArray json = file.readAll();
    // A read error after a successful open is still reported, with Qt's message.
    if (file.error() != QFileDevice::NoError)
        return problemOpening.arg(path, file.errorString());
    auto manifest = manifestFromJson(json);
    // A problem found in the text is wrapped with the path; a usable manifest passes through
    // unchanged.
    if (auto* problem = std::get_if<QString>(&manifest))
        return QStringLiteral("%1 is not a usable manifest: %2.").arg(path, *problem);
    return manifest;
}

} // namespace pantilo
