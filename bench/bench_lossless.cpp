// Cuts one JPEG file into lossless pieces with the engine, for bench/lossless.sh to time.
//
//   bench_lossless cut <input> <rows> <columns> <output folder>
//       reads the file's blocks once and writes every piece from them.
//   bench_lossless rects <input> <rows> <columns>
//       prints each piece's stored rectangle as jpegtran's -crop takes it (WxH+X+Y), one a
//       line, for the peers that cut one piece a process.
//
// Exits non-zero when the cut failed.

#include "engine/errors/runtimeerror.h"
#include "engine/image/lossless/losslessjpeg.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace pantilo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool cut = arguments.size() == 6 && arguments[1] == QLatin1String("cut");
    const bool rects = arguments.size() == 5 && arguments[1] == QLatin1String("rects");
    if (!cut && !rects) {
        std::fprintf(stderr, "usage: bench_lossless cut <input> <rows> <columns> <folder>\n"
                             "       bench_lossless rects <input> <rows> <columns>\n");
        return 2;
    }
    try {
        LosslessJpeg source(arguments[2]);
        const BlockGrid grid(PieceGrid(arguments[3].toInt(), arguments[4].toInt()),
                             source.probe().layout);
        if (rects) {
            for (qint64 index = 0; index < grid.pieceCount(); ++index) {
                const QRect stored = grid.piece(index).stored;
                std::printf("%dx%d+%d+%d\n", stored.width(), stored.height(), stored.x(),
                            stored.y());
            }
            return 0;
        }
        const QDir folder(arguments[5]);
        source.cut(grid, [&](qint64 index) {
            return folder.filePath(
                QStringLiteral("lossless_%1.jpg").arg(index + 1, 4, 10, QChar(u'0')));
        });
    } catch (const RuntimeError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
