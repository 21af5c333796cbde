/*
 * Test helpers that write a source picture under raw byte names and cut it into pieces with a
 * manifest, the way a run would. cutWithManifest names each piece through EntryNaming, then
 * records a pixel digest of every decoded piece.
 */
#include "tests/support/cutpieces.h"

#include "engine/image/picturecutter.h"
#include "engine/platform/nativepath.h"
#include "engine/split/manifest.h"
#include "tests/support/specialfiles.h"

#include <QBuffer>
#include <QDir>

using namespace pantilo;

QImage decodedFile(const QString& path)
{
    // Reads by native bytes; the format is detected from the content, not the name.
    return QImage::fromData(readFileAt(nativePath(path)));
}

QString writeSource(const SandBox& box, const QByteArray& name, const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The raw name bytes are joined directly, so names that are not UTF-8 keep their bytes on
    // disk.
    const QByteArray path = nativePath(box.path()) + '/' + name;
    writeFileAt(path, png);
    return pathFromNative(path);
}

QString cutWithManifest(const SandBox& box, const QString& source, const PieceGrid& grid,
                        PieceFormat format, const QString& text)
{
    QDir().mkpath(box.path(QStringLiteral("out")));
    PictureCutter cutter;
    cutter.setGrid(grid);
    cutter.loadPicture(source);
    EntryNaming naming;
    // std::get throws if the parse result does not hold a NameTemplate.
    naming.nameTemplate = std::get<NameTemplate>(NameTemplate::parse(text));
    naming.grid = grid;
    naming.pictureSize = cutter.pictureSize();
    naming.extension = pieceExtension(format);
    const SourceName name = SourceName::of(source.mid(source.lastIndexOf(u'/') + 1));
    const QString folder = box.path(QStringLiteral("out"));
    for (qint64 index = 0; index < naming.pieceCount(); ++index)
        cutter.writeCell(int(index), folder + u'/' + naming.pieceFileName(name, index), format, 90);
    Manifest manifest = manifestOf(source, naming, name, format);
    for (ManifestPiece& piece : manifest.pieces)
        piece.pixelDigest = pixelDigest(decodedFile(folder + u'/' + piece.fileName));
    const QString manifestPath = folder + u'/' + manifestFileName(naming, name);
    writeManifest(manifest, manifestPath);
    return manifestPath;
}
