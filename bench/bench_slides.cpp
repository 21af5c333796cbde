// Makes a picture into slides as the engine does, and tells the time it took and the
// process's peak memory; bench/slides.sh runs it beside ImageMagick.
//
//   bench_slides <input> <width>x<height> <rows> <columns> [centre|top|bottom|left|right]
//                [out.png]
//
// With out.png, the slides' picture (all slides together) is written there to be compared.

#include "engine/errors/runtimeerror.h"
#include "engine/image/slides/slidepicture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>

#include <cstdio>
#include <sys/resource.h>

using namespace pantilo;

namespace {

SlideAnchor anchorOf(const QString& name)
{
    if (name == QLatin1String("top"))
        return SlideAnchor::Top;
    if (name == QLatin1String("bottom"))
        return SlideAnchor::Bottom;
    if (name == QLatin1String("left"))
        return SlideAnchor::Left;
    if (name == QLatin1String("right"))
        return SlideAnchor::Right;
    return SlideAnchor::Centre;
}

rusage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: bench_slides <input> <W>x<H> <rows> <columns> "
                             "[centre|top|bottom|left|right] [out.png]\n");
        return 2;
    }
    const QStringList sides = args[2].split(QLatin1Char('x'));
    SlideFit fit;
    fit.slide = QSize(sides.value(0).toInt(), sides.value(1).toInt());
    fit.rows = args[3].toInt();
    fit.columns = args[4].toInt();
    fit.anchor = anchorOf(args.value(5));
    QElapsedTimer timer;
    timer.start();
    SlidePicture slides;
    try {
        slides = decodeForSlides(args[1], fit);
    } catch (const RuntimeError& error) {
        std::fprintf(stderr, "error %d: %s\n", error.number(), qPrintable(error.description()));
        return 1;
    }
    const qint64 elapsed = timer.elapsed();
    const rusage usage = usageNow();
    std::printf("slides %d x %d: %.2f s (processor %.2f s), peak %ld MB\n", slides.picture.width(),
                slides.picture.height(), double(elapsed) / 1000,
                seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss / 1024);
    if (args.size() > 6 && !slides.picture.save(args[6]))
        return 1;
    return 0;
}
