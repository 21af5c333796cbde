// Splits one 12-megapixel camera JPEG into 4 × 4 JPEG pieces twice, copying its metadata
// into every piece: once through one ExifTool session for the run, once with one ExifTool
// process per command. Prints both times and their ratio, for the whole run and for the
// time spent waiting for the tool.
//
// Usage: bench_metadata [rows columns]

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
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace pantilo;

namespace {

// Passes every command on and adds up the time spent waiting for them.
class TimedRunner : public ToolRunner {
public:
    explicit TimedRunner(ToolRunner& runner) : m_runner(runner) {}

    qint32 runAndWait(const ToolCommand& command, std::optional<int> windowStyle) override
    {
        QElapsedTimer timer;
        timer.start();
        const qint32 result = m_runner.runAndWait(command, windowStyle);
        toolMilliseconds += timer.elapsed();
        return result;
    }
    qint32 runAndWaitWithProgress(const ToolCommand& command, std::optional<int> windowStyle,
                                  ProgressBar* bar, const QString& text, qint32 value,
                                  qint32 count) override
    {
        QElapsedTimer timer;
        timer.start();
        const qint32 result =
            m_runner.runAndWaitWithProgress(command, windowStyle, bar, text, value, count);
        toolMilliseconds += timer.elapsed();
        return result;
    }
    void finish() override
    {
        QElapsedTimer timer;
        timer.start();
        m_runner.finish();
        toolMilliseconds += timer.elapsed();
    }

    qint64 toolMilliseconds = 0;

private:
    ToolRunner& m_runner;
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

bool writeCameraPhoto(const QString& path)
{
    if (!photoPixels(4000, 3000).save(path, "JPEG", 90))
        return false;
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-Make=Bench Camera"), QStringLiteral("-Model=B-12"),
                QStringLiteral("-DateTimeOriginal=2021:08:31 12:00:00"),
                QStringLiteral("-GPSLatitude=52.37"), QStringLiteral("-GPSLongitude=4.89"),
                QStringLiteral("-XMP-dc:Subject=bench"), path});
    return tool.waitForFinished(60000) && tool.exitCode() == 0;
}

struct Timing {
    qint64 total = 0;
    qint64 tool = 0;
    qsizetype files = 0;
};

Timing splitOnce(const QString& photo, const QString& outputFolder, const QString& rows,
                 const QString& columns, bool session)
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
    exifTool.setSessionAllowed(session);
    TimedRunner runner(exifTool);
    SplitRun run(host, dialogs, cutter, runner);

    QElapsedTimer timer;
    timer.start();
    run.start();
    Timing timing;
    timing.total = timer.elapsed();
    timing.tool = runner.toolMilliseconds;
    timing.files = QDir(outputFolder).entryList(QDir::Files).size();
    return timing;
}

double ratio(qint64 slow, qint64 fast)
{
    return double(slow) / double(qMax<qint64>(fast, 1));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString rows = arguments.value(1, QStringLiteral("4"));
    const QString columns = arguments.value(2, QStringLiteral("4"));
    QTextStream out(stdout);

    QTemporaryDir work;
    qputenv("TEMP", QFile::encodeName(work.filePath(QStringLiteral("temp"))));
    QDir().mkpath(work.filePath(QStringLiteral("temp")));
    const QString photo = work.filePath(QStringLiteral("IMG_0001.JPG"));
    if (!work.isValid() || !writeCameraPhoto(photo)) {
        std::fprintf(stderr, "cannot make the test photo (is exiftool installed?)\n");
        return 1;
    }

    const Timing session =
        splitOnce(photo, work.filePath(QStringLiteral("session")), rows, columns, true);
    const Timing processes =
        splitOnce(photo, work.filePath(QStringLiteral("processes")), rows, columns, false);

    out << "12-megapixel JPEG, " << rows << " x " << columns << " JPEG pieces with metadata\n";
    out << "  one session per run:        " << session.total << " ms (tool " << session.tool
        << " ms, " << session.files << " files)\n";
    out << "  one process per command:    " << processes.total << " ms (tool " << processes.tool
        << " ms, " << processes.files << " files)\n";
    out << "  ratio, whole run:           "
        << QString::number(ratio(processes.total, session.total), 'f', 1) << " x\n";
    out << "  ratio, waiting for the tool: "
        << QString::number(ratio(processes.tool, session.tool), 'f', 1) << " x\n";
    return 0;
}
