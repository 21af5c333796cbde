// Writes the poster of one picture and tells how long it took, the process's peak memory and
// the PDF's size beside the picture's.
//
//   bench_poster <picture> <out.pdf> [COLUMNSxROWS] [PAPER]     (default 3x3 on A4)

#include "engine/errors/runtimeerror.h"
#include "engine/poster/posterpdf.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <sys/resource.h>

using namespace pantilo;

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: bench_poster <picture> <out.pdf> [CxR] [PAPER]\n");
        return 2;
    }
    const QStringList counts = arguments.value(3, QStringLiteral("3x3")).split(QLatin1Char('x'));
    PosterRequest request;
    request.paper = parsePaper(arguments.value(4, QStringLiteral("A4"))).value_or(Paper{});
    request.size.columns = counts.value(0).toInt();
    request.size.rows = counts.value(1).toInt();
    QElapsedTimer timer;
    timer.start();
    try {
        const PosterLayout layout = writePosterPdf(arguments[1], request, arguments[2]);
        std::printf("%s\n", qPrintable(posterSummary(layout)));
    } catch (const RuntimeError& error) {
        std::fprintf(stderr, "bench_poster: %d %s\n", error.number(),
                     qPrintable(error.description()));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("poster: %.2f s, peak %.0f MB, PDF %.1f MB (picture %.1f MB)\n",
                timer.elapsed() / 1000.0, usage.ru_maxrss / 1024.0,
                QFileInfo(arguments[2]).size() / 1e6, QFileInfo(arguments[1]).size() / 1e6);
    return 0;
}
