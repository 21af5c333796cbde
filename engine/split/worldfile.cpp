/*
 * Reads a picture's world file, recasts it for the picture as shown, and writes one for each
 * piece. sourceWorldFile finds the file beside the source, parses its six numbers and, through
 * shown, composes the world transform with the affine PixelMap from shown to stored pixels.
 * writePieceWorldFile shifts that transform to a piece's top left pixel with movedTo and writes
 * its text atomically beside the piece. No state is kept between calls, and each lookup reads the
 * folder again.
 */
#include "engine/split/worldfile.h"

#include "engine/image/decode/exiforientation.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/directorylisting.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace pantilo {

namespace {

constexpr qint64 LargestWorldFile = 64 * 1024; // bytes; six numbers need a few dozen

// Where the stored picture's pixel lies for a pixel of the shown one: stored column
// = p*x + q*y + r, stored row = s*x + t*y + u.
struct PixelMap {
    double p, q, r, s, t, u;
};

// The stored pixel of shown pixel (x, y): the shown picture is the stored one mirrored and
// flipped first, then turned a quarter clockwise.
QPointF storedPixel(QImageIOHandler::Transformations turning, const QSize& storedSize, double x,
                    double y)
{
    // Take Rotate90 alone with a stored picture 4 wide and 3 tall, shown 3 by 4. Shown (0,0) gives
    // beforeTurn (0, 3-1-0) = (0,2), the stored bottom left. A clockwise quarter turn brings that
    // pixel to the shown top left.
    double beforeTurn_x = x;
    double beforeTurn_y = y;
    if (turning & QImageIOHandler::TransformationRotate90) {
        beforeTurn_x = y;
        beforeTurn_y = storedSize.height() - 1 - x;
    }
    return QPointF(
        turning & QImageIOHandler::TransformationMirror ? storedSize.width() - 1 - beforeTurn_x
                                                        : beforeTurn_x,
        turning & QImageIOHandler::TransformationFlip ? storedSize.height() - 1 - beforeTurn_y
                                                      : beforeTurn_y);
}

PixelMap pixelMap(QImageIOHandler::Transformations turning, const QSize& storedSize)
{
    // The map is affine, so three samples fix it: the origin gives r and u, a step right gives p
    // and s, and a step down gives q and t. Rotate90 alone with stored height 3 gives p=0, q=1,
    // r=0, s=-1, t=0, u=2.
    const QPointF origin = storedPixel(turning, storedSize, 0, 0);
    const QPointF right = storedPixel(turning, storedSize, 1, 0) - origin;
    const QPointF down = storedPixel(turning, storedSize, 0, 1) - origin;
    return PixelMap{right.x(), down.x(), origin.x(), right.y(), down.y(), origin.y()};
}

QByteArray numberText(double value)
{
    return QByteArray::number(value, 'f', QLocale::FloatingPointShortest);
}

// "jpg" gives "jgw", "jpgw" and "wld".
QStringList worldExtensionsFor(const QString& extension)
{
    QStringList extensions;
    if (extension.size() >= 2)
        extensions << QString(extension.front()) + extension.back() + u'w';
    extensions << extension + u'w' << QStringLiteral("wld");
    return extensions;
}

QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at position 0, as in ".hidden", does not start an extension, and a name without a dot
    // has none.
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

QString withoutExtension(const QString& path)
{
    const QString name = fileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? path.left(path.size() - (name.size() - dot)) : path;
}

std::optional<WorldFile> readWorldFile(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path) || file.size() > LargestWorldFile)
        return std::nullopt;
    return parseWorldFile(file.readAll());
}

} // namespace

WorldFile WorldFile::movedTo(const QPoint& corner) const
{
    WorldFile moved = *this;
    moved.c = c + a * corner.x() + b * corner.y();
    moved.f = f + d * corner.x() + e * corner.y();
    return moved;
}

WorldFile WorldFile::shown(QImageIOHandler::Transformations turning, const QSize& storedSize) const
{
    const PixelMap m = pixelMap(turning, storedSize);
    WorldFile turned;
    // Substitute stored column = p*x+q*y+r and row = s*x+t*y+u into X = A*column + B*row + C, then
    // collect the x, y and constant terms to get these coefficients; Y works the same way with D,
    // E and F.
    turned.a = a * m.p + b * m.s;
    turned.b = a * m.q + b * m.t;
    turned.c = a * m.r + b * m.u + c;
    turned.d = d * m.p + e * m.s;
    turned.e = d * m.q + e * m.t;
    turned.f = d * m.r + e * m.u + f;
    return turned;
}

QByteArray WorldFile::text() const
{
    QByteArray text;
    for (double value : {a, d, b, e, c, f})
        text += numberText(value + 0.0) + '\n'; // no "-0"
    return text;
}

std::optional<WorldFile> parseWorldFile(const QByteArray& text)
{
    // simplified folds newlines, tabs and runs of spaces into single spaces, so any whitespace
    // layout passes. Empty text splits into one empty word and is refused.
    const QList<QByteArray> words = text.simplified().split(' ');
    if (words.size() != 6)
        return std::nullopt;
    double values[6];
    for (int i = 0; i < 6; ++i) {
        bool isNumber = false;
        values[i] = words[i].toDouble(&isNumber);
        if (!isNumber || !std::isfinite(values[i]))
            return std::nullopt;
    }
    // WorldFile declares its fields as a, d, b, e, c, f, so the brace order matches the file's
    // line order.
    return WorldFile{values[0], values[1], values[2], values[3], values[4], values[5]};
}

QString worldFileBeside(const QString& picturePath)
{
    const QString name = fileNameOfPath(picturePath);
    const QString extension = extensionOf(name).toLower();
    if (extension.isEmpty())
        return {};
    const QString stem = fileNameOfPath(withoutExtension(picturePath)) + u'.';
    const QString folder = folderOfPath(picturePath);
    const QList<DirectoryEntry> entries = readDirectory(folder).entries;
    // Candidates are tried in their own order, so a "jgw" file wins over "jpgw" and "wld" whatever
    // order the folder lists them in. The stem must match in case and the extension may match in
    // any case; the length check rules out longer names that share both.
    for (const QString& candidate : worldExtensionsFor(extension)) {
        for (const DirectoryEntry& entry : entries) {
            if (!entry.isFolder && entry.name.size() == stem.size() + candidate.size()
                && entry.name.startsWith(stem)
                && entry.name.endsWith(candidate, Qt::CaseInsensitive))
                return folder + pathSeparator() + entry.name;
        }
    }
    return {};
}

QString pieceWorldFilePath(const QString& piecePath, PieceFormat format)
{
    switch (format) {
    case PieceFormat::Bmp:
        return withoutExtension(piecePath) + QStringLiteral(".bpw");
    case PieceFormat::Png:
        return withoutExtension(piecePath) + QStringLiteral(".pgw");
    case PieceFormat::Jpeg:
        break;
    }
    return withoutExtension(piecePath) + QStringLiteral(".jgw");
}

std::optional<WorldFile> sourceWorldFile(const QString& sourcePath, const QSize& shownSize)
{
    const QString path = worldFileBeside(sourcePath);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<WorldFile> stored = readWorldFile(path);
    if (!stored)
        return std::nullopt;
    const QImageIOHandler::Transformations turning = pictureTransformation(sourcePath);
    const bool quarterTurned = turning & QImageIOHandler::TransformationRotate90;
    // The world file counts stored pixels, so a quarter-turned picture's shown size is transposed
    // back: shown 300×200 becomes stored 200×300.
    return stored->shown(turning, quarterTurned ? shownSize.transposed() : shownSize);
}

void writePieceWorldFile(const WorldFile& source, const QRect& pieceRect, const QString& piecePath,
                         PieceFormat format)
{
    // For example, corner (100, 50) with A=2, B=0, C=1000 gives C' = 1000 + 2*100 + 0*50 = 1200.
    writeFileAtomically(source.movedTo(pieceRect.topLeft()).text(),
                        pieceWorldFilePath(piecePath, format));
}

} // namespace pantilo
