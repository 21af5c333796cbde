// Splits one picture the way "Start Splitting" does, headless, for bench/run.sh to time.
//
//   bench_split pantilo <input> <rows> <columns> <bmp|jpg> <output folder>
//       the program's own split run (cutter, writers, names, progress) with a host that
//       stands in for the window; the metadata tool's commands are left out.
//   bench_split tiles <input> <W>x<H> <overlap> <bmp|jpg> <output folder>
//       the same run cutting pieces of W × H px that reach overlap px into their neighbours.
//   bench_split floor <input> <rows> <columns> <output folder>
//       the least work any splitter must do: libjpeg-turbo decodes the whole picture once
//       and encodes every cell at quality 85 with standard tables, on one core.
//
// Exits non-zero when the run showed an error report.

#include "bench/benchhost.h"
#include "engine/host/dialogs.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/split/splitrun.h"
#include "engine/tool/piecetagger.h"
#include "tests/support/jpegfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

using namespace pantilo;

namespace {

int runPantilo(const QStringList& arguments)
{
    QTemporaryDir temp; // where the run places (and removes) the tool file
    qputenv("TEMP", QFile::encodeName(temp.path()));
    BenchHost host;
    host.entries = {QFileInfo(arguments[2]).absoluteFilePath()};
    if (arguments[1] == QLatin1String("tiles")) {
        host.byPieceSize = true;
        host.pieceWidth = arguments[3].section(u'x', 0, 0);
        host.pieceHeight = arguments[3].section(u'x', 1, 1);
        host.overlap = arguments[4];
    } else {
        host.rows = arguments[3];
        host.columns = arguments[4];
    }
    host.bmp = arguments[5] == QLatin1String("bmp");
    host.outputFolder = arguments[6];
    PrintingDialogs dialogs;
    PictureCutter cutter;
    NoPieceTagger tool;
    host.dialogs = &dialogs;
    SplitRun run(host, cutter, tool);
    run.start();
    return dialogs.errorReports == 0 ? 0 : 1;
}

bool encodeCell(const std::vector<uchar>& pixels, int width, int x, int y, int cellWidth,
                int cellHeight, const QString& path)
{
    jpegfixture::Compression settings;
    settings.width = cellWidth;
    settings.height = cellHeight;
    settings.quality = 85;
    return jpegfixture::compressToFile(path, settings, [&](int cellRow) {
        const size_t row = size_t(y) + size_t(cellRow);
        return pixels.data() + (row * size_t(width) + size_t(x)) * 3;
    });
}

int runFloor(const QStringList& arguments)
{
    FILE* file = std::fopen(QFile::encodeName(arguments[2]).constData(), "rb");
    if (!file)
        return 1;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    std::vector<uchar> pixels(size_t(width) * size_t(height) * 3);
    while (info.output_scanline < info.output_height) {
        uchar* row = pixels.data() + size_t(info.output_scanline) * size_t(width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);

    const int rows = arguments[3].toInt();
    const int columns = arguments[4].toInt();
    const int cellWidth = width / columns;
    const int cellHeight = height / rows;
    const QString base = QDir(arguments[5]).filePath(QStringLiteral("floor_%1.jpg"));
    for (int index = 0; index < rows * columns; ++index) {
        const QString path = base.arg(index + 1, 4, 10, QLatin1Char('0'));
        if (!encodeCell(pixels, width, (index % columns) * cellWidth,
                        (index / columns) * cellHeight, cellWidth, cellHeight, path))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 7
        && (arguments[1] == QLatin1String("pantilo") || arguments[1] == QLatin1String("tiles")))
        return runPantilo(arguments);
    if (arguments.size() == 6 && arguments[1] == QLatin1String("floor"))
        return runFloor(arguments);
    std::fprintf(stderr, "usage: bench_split pantilo <input> <rows> <columns> <bmp|jpg> <folder>\n"
                         "       bench_split tiles <input> <W>x<H> <overlap> <bmp|jpg> <folder>\n"
                         "       bench_split floor <input> <rows> <columns> <folder>\n");
    return 2;
}
