#include "app/console/commandline.h"

#include "app/console/commandlineoptions.h"
#include "app/console/consoledialogs.h"
#include "app/console/consolereport.h"
#include "app/console/consolesplithost.h"
#include "app/console/inputfiles.h"
#include "app/console/joincommand.h"
#include "app/console/postercommand.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/picturecutter.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/stopsignals.h"
#include "engine/split/gridfields.h"
#include "engine/split/splitrun.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolfile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace pantilo {

namespace {

// Qt's own options of a window program, which QApplication takes out of the arguments;
// the first group takes a value.
const QStringList& qtWindowOptionsWithValue()
{
    static const QStringList names{
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
        QStringLiteral("style"),           QStringLiteral("stylesheet"),
        QStringLiteral("display"),         QStringLiteral("geometry"),
        QStringLiteral("qmljsdebugger")};
    return names;
}

bool isQtWindowFlag(const QString& name)
{
    return name == QLatin1String("reverse") || name == QLatin1String("widgetcount")
           || name == QLatin1String("nograb") || name == QLatin1String("dograb");
}

// "-platform", "--style=fusion" give "platform", "style".
QString optionName(const QString& argument)
{
    return argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
}

QString versionText()
{
    return QStringLiteral("pantilo %1\n").arg(QStringLiteral(PANTILO_VERSION));
}

QString helpText(QCommandLineParser& parser)
{
    return parser.helpText()
           + QStringLiteral(
               "\nExamples:\n"
               "  pantilo --split -r 2 -c 3 photo.jpg\n"
               "  pantilo --split --tile 1024x1024 --overlap 32 -o tiles scan.png\n"
               "  pantilo --join tiles/scan.pieces.json -o scan.png [-q 90]\n"
               "          (JPEG pieces cut with --lossless join into a .jpg from their blocks:\n"
               "          -q does not apply)\n"
               "  pantilo --poster A4 [--pages 3x2 | --poster-width 1.2m | --dpi 150]\n"
               "          [--glue 8mm] [--print-margin 5mm] [-o FOLDER] [-n] photo.jpg\n"
               "\nWithout --split, the window opens with the FILEs in its list.\n"
               "Exit status: 0 when every picture was split, 1 when some failed "
               "(the others\nare split), 2 for a usage error. Ctrl+C (or a TERM or HUP) stops the "
               "run "
               "within a second,\nleaving only whole, tagged pieces (130, 143 for TERM, 129 for "
               "HUP).\n");
}

QString formatName(PieceFormat format)
{
    switch (format) {
    case PieceFormat::Bmp:
        return QStringLiteral("BMP");
    case PieceFormat::Png:
        return QStringLiteral("PNG");
    case PieceFormat::Jpeg:
        break;
    }
    return QStringLiteral("JPEG");
}

int usageError(const QString& reason)
{
    std::fprintf(stderr, "pantilo: %s\nTry 'pantilo --help' for more information.\n",
                 printableText(reason).toUtf8().constData());
    return UsageError;
}

// "pantilo: 12 pictures into 2 x 3 JPEG pieces in /home/me/tiles", for --verbose; "into
// 512 x 512 px JPEG pieces overlapping by 16 px" for tiles with an overlap.
QString runDescription(const SplitOptions& options, int pictureCount)
{
    const GridCounts grid = options.grid.counts.value_or(GridCounts());
    const QString gridText =
        grid.isTiled() ? QStringLiteral("%1 x %2 px").arg(grid.tile.width()).arg(grid.tile.height())
                       : QStringLiteral("%1 x %2").arg(grid.rows).arg(grid.columns);
    const QString overlap =
        grid.overlap > 0 ? QStringLiteral(" overlapping by %1 px").arg(grid.overlap) : QString();
    return QStringLiteral("pantilo: %1 pictures into %2 %3 pieces%4 in %5%6")
        .arg(pictureCount)
        .arg(gridText, formatName(options.format), overlap, options.outputFolder,
             options.copyMetadata ? QString() : QStringLiteral(", metadata not copied"));
}

// How many pieces each picture gives, for the progress bar: a grid of pieces of a size asks
// each file's header for its picture's size (a file that has none counts none).
QList<qint64> piecesOfPictures(const SplitOptions& options, const QStringList& paths)
{
    const std::optional<GridCounts>& grid = options.grid.counts;
    QList<qint64> counts;
    for (const QString& path : paths) {
        const QSize size = grid && grid->isTiled() ? shownPictureSize(path) : QSize(1, 1);
        const std::optional<PieceGrid>& tiles = options.grid.tileGrid;
        counts.append(!grid || size.isEmpty() ? 0
                      : tiles                 ? options.shapedGrid(*tiles).pieceCount(size)
                                              : grid->piecesCut(size));
    }
    return counts;
}

// Files a run holds open at once, at the least: the tool's folder and lock, its session's
// pipes, the picture, the output folder's lock and a row of pieces written ahead. With fewer
// allowed, every picture would fail, each in the words of whatever ran short first.
constexpr rlim_t OpenFilesNeeded = 32;

// Raises the process's limit of open files to what a run needs when the hard limit allows;
// otherwise says so in one line and returns false.
bool allowEnoughOpenFiles()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= OpenFilesNeeded)
        return true;
    if (limit.rlim_max >= OpenFilesNeeded) {
        limit.rlim_cur = OpenFilesNeeded;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return true;
    }
    std::fprintf(stderr,
                 "pantilo: Too many open files: a run needs %d open at once, %d are allowed "
                 "(ulimit -n)\n",
                 int(OpenFilesNeeded), int(limit.rlim_cur));
    return false;
}

int split(const SplitRequest& request)
{
    if (!allowEnoughOpenFiles())
        return SomeFailed;
    // Ctrl+C or a TERM ends the run within a second, wherever it is: the tool's command in
    // hand is ended, no piece is left half written under its name, and the run removes its
    // tool as usual. A second one ends the program at once, after removing the tool's folder.
    catchStopSignals({SIGINT, SIGTERM, SIGHUP}, &ToolPlacement::removeNow);
    ConsoleReport report(stderr, ::isatty(::fileno(stderr)) == 1, request.verbose);
    ConsoleDialogs dialogs(report);
    QStringList inputs = request.inputs;
    if (!request.filesFrom.isEmpty()) {
        const std::variant<QStringList, QString> listed =
            listedFiles(request.filesFrom, request.listSeparatedByNul);
        if (const QString* reason = std::get_if<QString>(&listed))
            return usageError(*reason);
        inputs += std::get<QStringList>(listed);
    }
    const InputFiles files = collectInputFiles(inputs, request.extensions, dialogs, report);
    if (caughtStopSignal() != 0) // a folder walk was cut short
        return 128 + caughtStopSignal();
    if (files.paths.isEmpty())
        return usageError(QStringLiteral("no files to split in the given folders"));

    const SplitOptions& options = request.options;
    if (request.verbose)
        report.note(runDescription(options, int(files.paths.size())));
    // Several command-line runs at once (one per core) each run, and remove, their own tool.
    const ToolPlacement toolPlacement;
    if (options.copyMetadata && !toolPlacement.problem().isEmpty())
        report.note(QStringLiteral("pantilo: %1: the metadata tool cannot be placed")
                        .arg(toolPlacement.problem()));
    PictureCutter cutter;
    ConsoleSplitHost host(files.paths, files.names, options, report, cutter);
    if (request.printPieces)
        host.printPieces(request.pathEnd);
    ExifToolRunner exifTool;
    NoPieceTagger skippedTool;
    PieceTagger& tool = options.copyMetadata ? static_cast<PieceTagger&>(exifTool) : skippedTool;
    SplitRun run(host, cutter, tool);
    if (options.copyMetadata && !pieceFormatEntry(options.format).taggable)
        report.note(QStringLiteral("pantilo: BMP pieces carry no metadata: it is not copied"));
    report.startRun(piecesOfPictures(options, files.paths));
    run.start();
    report.finishRun();
    if (report.picturesFailed() > 0)
        report.note(QStringLiteral("pantilo: %1 of %2 pictures failed")
                        .arg(report.picturesFailed())
                        .arg(files.paths.size()));
    if (caughtStopSignal() != 0)
        return 128 + caughtStopSignal(); // as a shell reports a program ended by the signal
    return report.anyFailed() ? SomeFailed : AllSplit;
}

} // namespace

bool asksForMode(const QStringList& arguments, const QString& option)
{
    const QString spelled = QStringLiteral("--") + option;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return false;
        if (argument == spelled || argument.startsWith(spelled + u'='))
            return true;
    }
    return false;
}

bool wantsCommandLineMode(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return false;
        if (!argument.startsWith(u'-') || argument.size() == 1)
            continue;
        const QString name = optionName(argument);
        if (qtWindowOptionsWithValue().contains(name)) {
            if (!argument.contains(u'='))
                ++i; // its value
            continue;
        }
        if (!isQtWindowFlag(name))
            return true;
    }
    return false;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cuts pictures into a grid of rows x columns pieces, or into pieces "
                       "of a given size,\nnamed after them and numbered from 0001 row by row, "
                       "copying each picture's\nmetadata into every piece."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const SplitCommandOptions options;
    parser.addOption(options.split);
    parser.addOptions(options.splitOptions());
    parser.addPositionalArgument(QStringLiteral("FILE|FOLDER"),
                                 QStringLiteral("Pictures, and folders to take pictures from."),
                                 QStringLiteral("FILE|FOLDER..."));

    ParsedCommandLine parsed;
    if (!parser.parse(arguments)) {
        parsed.usageError = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        parsed.answer = helpText(parser);
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.answer = versionText();
        return parsed;
    }
    if (!parser.isSet(options.split)) {
        parsed.usageError = QStringLiteral("the split options need --split");
        return parsed;
    }
    SplitRequest request;
    parsed.usageError = readRequest(parser, options, request);
    if (parsed.usageError.isEmpty())
        parsed.request = request;
    return parsed;
}

QStringList argumentsFromNative(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromNative(QByteArray(argv[i])));
    return arguments;
}

int runCommandLine(const QStringList& arguments)
{
    if (asksForPoster(arguments)) {
        const PosterCommand posters = parsePosterCommand(arguments);
        if (!posters.answer.isEmpty()) {
            std::fputs(posters.answer.toLocal8Bit().constData(), stdout);
            return AllSplit;
        }
        return posters.usageError.isEmpty() ? runPosters(posters) : usageError(posters.usageError);
    }
    if (asksForJoin(arguments)) {
        const JoinCommand join = parseJoinCommand(arguments);
        return join.usageError.isEmpty() ? runJoin(join.request) : usageError(join.usageError);
    }
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (!parsed.answer.isEmpty()) {
        std::fputs(parsed.answer.toLocal8Bit().constData(), stdout);
        return AllSplit;
    }
    if (!parsed.request)
        return usageError(parsed.usageError);
    return split(*parsed.request);
}

QStringList filesToOpen(const QStringList& arguments)
{
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const QString path = absoluteCleanPath(argument);
        if (isExistingFile(path))
            files.append(path);
    }
    return files;
}

} // namespace pantilo
