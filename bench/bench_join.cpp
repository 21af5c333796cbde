// Cuts a picture into tiles with their manifest, and joins them again, for bench/join.sh to
// time against libvips' arrayjoin.
//
//   bench_join cut <input> <tile side> <png|bmp|jpg> <output folder>
//       the cutter's tiles of side × side px, named as the program names them, and the
//       manifest beside them; prints the columns of the grid (for arrayjoin's --across).
//   bench_join cutblocks <input JPEG> <tile side> <output folder>
//       the lossless cut's tiles of about side × side px on the picture's block lines, from
//       its blocks, and the manifest beside them with their blocks' digests, as the split
//       writes them; prints the columns of the grid.
//   bench_join join <manifest> <output file>
//       the join: a row of tiles at a time into the output's format (JPEG at quality 90), or
//       block for block for lossless tiles into a JPEG file.
//
// Exits non-zero when a step fails, with its message.

#include "engine/image/lossless/blockgrid.h"
#include "engine/image/lossless/losslessjpeg.h"
#include "engine/image/picturecutter.h"
#include "engine/join/joinpieces.h"
#include "engine/split/manifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace pantilo;

namespace {

int cut(const QString& input, int side, const QString& format, const QString& folder)
{
    const PieceFormat pieceFormat = format == QLatin1String("png")   ? PieceFormat::Png
                                    : format == QLatin1String("bmp") ? PieceFormat::Bmp
                                                                     : PieceFormat::Jpeg;
    const PieceGrid grid = PieceGrid::ofTileSize(QSize(side, side));
    QDir().mkpath(folder);
    PictureCutter cutter;
    cutter.setGrid(grid);
    cutter.loadPicture(input);
    EntryNaming naming;
    naming.grid = grid;
    naming.pictureSize = cutter.pictureSize();
    naming.extension = pieceExtension(pieceFormat);
    const SourceName source = SourceName::of(QFileInfo(input).fileName());
    for (qint64 index = 0; index < naming.pieceCount(); ++index)
        cutter.writeCell(int(index), folder + u'/' + naming.pieceFileName(source, index),
                         pieceFormat, 90);
    writeManifest(manifestOf(input, naming, source, pieceFormat),
                  folder + u'/' + manifestFileName(naming, source));
    std::printf("%d\n", grid.columnsIn(naming.pictureSize));
    return 0;
}

int cutBlocks(const QString& input, int side, const QString& folder)
{
    QDir().mkpath(folder);
    LosslessJpeg jpeg(input);
    const PieceGrid grid = PieceGrid::ofTileSize(QSize(side, side));
    const BlockGrid blocks(grid, jpeg.probe().layout);
    Manifest manifest;
    manifest.sourcePath = input;
    manifest.pictureSize = jpeg.probe().layout.shownSize();
    manifest.grid = grid;
    manifest.blockAligned = true;
    for (qint64 index = 0; index < blocks.pieceCount(); ++index) {
        const LosslessPiece piece = blocks.piece(index);
        ManifestPiece listed;
        listed.fileName = QStringLiteral("photo96_%1.jpg").arg(index + 1, 4, 10, QChar(u'0'));
        listed.place.number = int(index + 1);
        listed.place.row = int(index / blocks.columns());
        listed.place.column = int(index % blocks.columns());
        listed.place.rect = piece.shown;
        jpeg.writePiece(piece, folder + u'/' + listed.fileName);
        listed.blockDigest = blockDigest(jpeg.blocks(), piece.stored);
        manifest.pieces.append(listed);
    }
    writeManifest(manifest, folder + QStringLiteral("/photo96.pieces.json"));
    std::printf("%d\n", blocks.columns());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        if (arguments.size() == 6 && arguments[1] == QLatin1String("cut"))
            return cut(arguments[2], arguments[3].toInt(), arguments[4], arguments[5]);
        if (arguments.size() == 5 && arguments[1] == QLatin1String("cutblocks"))
            return cutBlocks(arguments[2], arguments[3].toInt(), arguments[4]);
        if (arguments.size() == 4 && arguments[1] == QLatin1String("join")) {
            const JoinResult result = joinPieces({arguments[2], arguments[3], 90, nullptr});
            std::fprintf(result.joined ? stdout : stderr, "%s\n", qPrintable(result.message));
            return result.joined ? 0 : 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_join cut <input> <side> <png|bmp|jpg> <folder>\n"
                         "       bench_join cutblocks <input JPEG> <side> <folder>\n"
                         "       bench_join join <manifest> <output>\n");
    return 2;
}
