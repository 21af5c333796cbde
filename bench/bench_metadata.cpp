// The cost of the metadata in a split run, on one 12-megapixel camera JPEG made on the spot:
//
// 1. 10 × 10 JPEG pieces with metadata, end to end: as the program does it (the later pieces
//    of the picture take the first piece's tag segments), the later pieces copied by the tool
//    in batches, one command per piece (one kept-open session), and ImageMagick's
//    "convert SRC -crop 10x10@ +repage OUT_%d.jpg" (whose tiles keep the source's tags)
//    on the same file, when it is installed.
// 2. 4 × 4 JPEG pieces of a phone photo (turned by its orientation, with a thumbnail and its
//    stored size) with the whole picture's tags left out of the copy and with every tag
//    copied: the cost of leaving them out; and the same picture stored upright: the cost of
//    turning it.
// 3. The given grid (4 × 4 by default) with one session per run against one process per
//    command.
//
// Usage: bench_metadata [rows columns] [--quick] (--quick leaves out the processes)

#include "bench/benchhost.h"
#include "engine/host/dialogs.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/split/splitrun.h"
#include "engine/tool/exiftoolrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace pantilo;

namespace {

// Passes every call on and adds up the time spent waiting for the tool.
class TimedTagger : public PieceTagger {
public:
    explicit TimedTagger(PieceTagger& tagger) : m_tagger(tagger) {}

    void beginRun(const QString& program) override { m_tagger.beginRun(program); }
    void beginSource(const QString& source, const QByteArray& standIn) override
    {
        timed([&] { m_tagger.beginSource(source, standIn); });
    }
    qint32 tagPiece(const QString& piece, const TagProgress& progress) override
    {
        qint32 result = 0;
        timed([&] { result = m_tagger.tagPiece(piece, progress); });
        return result;
    }
    qint32 settlePiece(const QString& piece) override
    {
        qint32 result = 0;
        timed([&] { result = m_tagger.settlePiece(piece); });
        return result;
    }
    void finish() override
    {
        timed([&] { m_tagger.finish(); });
    }

    qint64 toolMilliseconds = 0;

private:
    void timed(const std::function<void()>& call)
    {
        QElapsedTimer timer;
        timer.start();
        call();
        toolMilliseconds += timer.elapsed();
    }

    PieceTagger& m_tagger;
};

QImage photoPixels(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7 + y) % 256, (y * 5) % 256, ((x ^ y) * 3) % 256);
    }
    return image;
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit
           && tool.exitCode() == 0;
}

bool writeCameraPhoto(const QString& path)
{
    if (!photoPixels(4000, 3000).save(path, "JPEG", 90))
        return false;
    return runTool(QStringLiteral("exiftool"),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                    QStringLiteral("-Make=Bench Camera"), QStringLiteral("-Model=B-12"),
                    QStringLiteral("-DateTimeOriginal=2021:08:31 12:00:00"),
                    QStringLiteral("-GPSLatitude=52.37"), QStringLiteral("-GPSLongitude=4.89"),
                    QStringLiteral("-XMP-dc:Subject=bench"), path});
}

// The camera photo as a phone stores it: turned by its orientation, with a thumbnail and
// the picture's size in EXIF and XMP.
bool writePhonePhoto(const QString& cameraPhoto, const QString& path, const QString& thumbnail)
{
    if (!QFile::copy(cameraPhoto, path) || !photoPixels(160, 120).save(thumbnail, "JPEG", 80))
        return false;
    return runTool(QStringLiteral("exiftool"),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                    QStringLiteral("-IFD0:Orientation#=6"),
                    QStringLiteral("-XMP-tiff:Orientation#=6"),
                    QStringLiteral("-ExifIFD:ExifImageWidth=4000"),
                    QStringLiteral("-ExifIFD:ExifImageHeight=3000"),
                    QStringLiteral("-XMP-exif:ExifImageWidth=4000"),
                    QStringLiteral("-XMP-exif:ExifImageHeight=3000"),
                    QStringLiteral("-ThumbnailImage<=") + thumbnail, path});
}

enum class Driving { HeaderCopies, EveryTagCopied, Batches, OneCommandEach, OneProcessEach };

struct Timing {
    qint64 total = 0;
    qint64 tool = 0;
    qint64 processor = 0; // the processor time of the program and the processes it waited for
    qsizetype files = 0;
};

// Processor time so far (user and system), of this program and its ended children, in ms.
// Unlike the wall time it hardly moves with other work on the machine.
qint64 processorMilliseconds()
{
    const auto milliseconds = [](const rusage& usage) {
        return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
               + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    rusage self{};
    rusage children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return milliseconds(self) + milliseconds(children);
}

Timing splitOnce(const QString& photo, const QString& outputFolder, const QString& rows,
                 const QString& columns, Driving driving)
{
    QDir().mkpath(outputFolder);
    BenchHost host;
    host.entries = {photo};
    host.rows = rows;
    host.columns = columns;
    host.outputFolder = outputFolder;
    PrintingDialogs dialogs;
    PictureCutter cutter;
    ExifToolRunner exifTool;
    TaggingOptions options;
    options.sessionAllowed = driving != Driving::OneProcessEach;
    options.batching = driving != Driving::OneCommandEach && driving != Driving::OneProcessEach;
    options.copyingHeaders = driving != Driving::Batches;
    options.leavingOutWholePictureTags = driving != Driving::EveryTagCopied;
    exifTool.setOptions(options);
    TimedTagger runner(exifTool);
    host.dialogs = &dialogs;
    SplitRun run(host, cutter, runner);

    QElapsedTimer timer;
    const qint64 processorBefore = processorMilliseconds();
    timer.start();
    run.start();
    Timing timing;
    timing.total = timer.elapsed();
    timing.processor = processorMilliseconds() - processorBefore;
    timing.tool = runner.toolMilliseconds;
    timing.files = QDir(outputFolder).entryList(QDir::Files).size();
    return timing;
}

double ratio(qint64 slow, qint64 fast)
{
    return double(slow) / double(qMax<qint64>(fast, 1));
}

QString ratioText(qint64 slow, qint64 fast)
{
    return QString::number(ratio(slow, fast), 'f', 2);
}

// ImageMagick's 10 × 10 crop of the same file; total -1 when it is not installed or fails.
Timing imageMagickSplit(const QString& photo, const QString& outputFolder)
{
    Timing timing;
    timing.total = -1;
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return timing;
    QDir().mkpath(outputFolder);
    QElapsedTimer timer;
    const qint64 processorBefore = processorMilliseconds();
    timer.start();
    const bool done =
        runTool(convert, {photo, QStringLiteral("-crop"), QStringLiteral("10x10@"),
                          QStringLiteral("+repage"), outputFolder + QStringLiteral("/OUT_%d.jpg")});
    if (done) {
        timing.total = timer.elapsed();
        timing.processor = processorMilliseconds() - processorBefore;
        timing.files = QDir(outputFolder).entryList(QDir::Files).size();
    }
    return timing;
}

// The fastest of a few runs, in a fresh folder each time.
Timing bestOf(int runs, const std::function<Timing(const QString&)>& run, const QString& folder)
{
    Timing best;
    for (int i = 0; i < runs; ++i) {
        const QString output = folder + QString::number(i);
        const Timing timing = run(output);
        QDir(output).removeRecursively();
        if (i == 0 || timing.total < best.total)
            best = timing;
    }
    return best;
}

void printTiming(QTextStream& out, const char* label, const Timing& timing)
{
    out << label << timing.total << " ms (waiting for the tool " << timing.tool << " ms; processor "
        << timing.processor << " ms; " << timing.files << " files)\n";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool quick = arguments.removeAll(QStringLiteral("--quick")) > 0;
    const QString rows = arguments.value(1, QStringLiteral("4"));
    const QString columns = arguments.value(2, QStringLiteral("4"));
    QTextStream out(stdout);
    constexpr int Runs = 5;

    QTemporaryDir work;
    qputenv("TEMP", QFile::encodeName(work.filePath(QStringLiteral("temp"))));
    QDir().mkpath(work.filePath(QStringLiteral("temp")));
    const QString photo = work.filePath(QStringLiteral("IMG_0001.JPG"));
    const QString phone = work.filePath(QStringLiteral("IMG_0002.JPG"));
    if (!work.isValid() || !writeCameraPhoto(photo)
        || !writePhonePhoto(photo, phone, work.filePath(QStringLiteral("thumb.jpg")))) {
        std::fprintf(stderr, "cannot make the test photo (is exiftool installed?)\n");
        return 1;
    }
    const auto split = [&](const QString& source, const QString& r, const QString& c,
                           Driving driving) {
        return [=](const QString& folder) { return splitOnce(source, folder, r, c, driving); };
    };
    const QString ten = QStringLiteral("10");
    const QString four = QStringLiteral("4");

    const Timing program = bestOf(Runs, split(photo, ten, ten, Driving::HeaderCopies),
                                  work.filePath(QStringLiteral("h")));
    const Timing batches =
        bestOf(Runs, split(photo, ten, ten, Driving::Batches), work.filePath(QStringLiteral("b")));
    const Timing eachCommand = bestOf(Runs, split(photo, ten, ten, Driving::OneCommandEach),
                                      work.filePath(QStringLiteral("c")));
    const Timing magick = bestOf(
        Runs, [&](const QString& folder) { return imageMagickSplit(photo, folder); },
        work.filePath(QStringLiteral("m")));
    out << "12-megapixel JPEG, 10 x 10 JPEG pieces with metadata (best of " << Runs << ")\n";
    printTiming(out, "  the program (tag segments):     ", program);
    printTiming(out, "  the tool in batches:            ", batches);
    printTiming(out, "  one command per piece:          ", eachCommand);
    if (magick.total >= 0) {
        printTiming(out, "  ImageMagick -crop 10x10@:       ", magick);
        out << "  program / ImageMagick:          " << ratioText(program.total, magick.total)
            << " wall, " << ratioText(program.processor, magick.processor)
            << " processor (below 1: faster)\n";
    } else {
        out << "  ImageMagick: not installed (apt-get install imagemagick)\n";
    }
    out << "  batches / program:              " << ratioText(batches.total, program.total)
        << " x\n";
    out << "  one command per piece / program: " << ratioText(eachCommand.total, program.total)
        << " x\n";

    const Timing plain = bestOf(Runs, split(phone, four, four, Driving::EveryTagCopied),
                                work.filePath(QStringLiteral("p")));
    const Timing mended = bestOf(Runs, split(phone, four, four, Driving::HeaderCopies),
                                 work.filePath(QStringLiteral("o")));
    const Timing upright = bestOf(Runs, split(photo, four, four, Driving::HeaderCopies),
                                  work.filePath(QStringLiteral("u")));
    out << "\n12-megapixel phone JPEG, 4 x 4 JPEG pieces with metadata (best of " << Runs << ")\n";
    printTiming(out, "  every tag copied:               ", plain);
    printTiming(out, "  whole picture's tags left out:  ", mended);
    out << "  extra for leaving them out:      "
        << QString::number(100.0 * (ratio(mended.total, plain.total) - 1.0), 'f', 1) << " % wall, "
        << QString::number(100.0 * (ratio(mended.processor, plain.processor) - 1.0), 'f', 1)
        << " % processor\n";
    printTiming(out, "  the same picture stored upright: ", upright);
    out << "  extra for turning the picture:   "
        << QString::number(100.0 * (ratio(mended.total, upright.total) - 1.0), 'f', 1)
        << " % wall, "
        << QString::number(100.0 * (ratio(mended.processor, upright.processor) - 1.0), 'f', 1)
        << " % processor\n";
    out.flush();
    if (quick)
        return 0;

    const Timing session = splitOnce(photo, work.filePath(QStringLiteral("session")), rows, columns,
                                     Driving::OneCommandEach);
    const Timing processes = splitOnce(photo, work.filePath(QStringLiteral("processes")), rows,
                                       columns, Driving::OneProcessEach);
    out << "\n12-megapixel JPEG, " << rows << " x " << columns
        << " JPEG pieces with metadata, one command per piece\n";
    printTiming(out, "  one session per run:        ", session);
    printTiming(out, "  one process per command:    ", processes);
    out << "  ratio, whole run:           " << ratioText(processes.total, session.total) << " x\n";
    out << "  ratio, waiting for the tool: " << ratioText(processes.tool, session.tool) << " x\n";
    return 0;
}
