#include "app/console/commandline.h"

#include "app/console/consoledialogs.h"
#include "app/console/consolereport.h"
#include "app/console/inputfiles.h"
#include "engine/image/decode/exiforientation.h"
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
#include <QImageReader>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace pantilo {

namespace {

constexpr int largestCount = 32767; // the cutter counts rows and columns in 16 bits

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

struct Options {
    QCommandLineOption split{QStringLiteral("split"),
                             QStringLiteral("Split the pictures without opening the window.")};
    QCommandLineOption rows{{QStringLiteral("r"), QStringLiteral("rows")},
                            QStringLiteral("Rows of the grid (1 to 32767)."),
                            QStringLiteral("R")};
    QCommandLineOption columns{{QStringLiteral("c"), QStringLiteral("columns")},
                               QStringLiteral("Columns of the grid (1 to 32767)."),
                               QStringLiteral("C")};
    QCommandLineOption tile{{QStringLiteral("t"), QStringLiteral("tile")},
                            QStringLiteral("Pieces of W x H px from the top left, in place of "
                                           "--rows and --columns; the last column and row "
                                           "hold what is left."),
                            QStringLiteral("WxH")};
    QCommandLineOption overlap{QStringLiteral("overlap"),
                               QStringLiteral("Grow every piece by N px on each side into its "
                                              "neighbours, up to the picture's edge (default "
                                              "0)."),
                               QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption format{{QStringLiteral("f"), QStringLiteral("format")},
                              QStringLiteral("Piece format: bmp, jpg (the default) or png."),
                              QStringLiteral("FORMAT"),
                              QStringLiteral("jpg")};
    QCommandLineOption quality{{QStringLiteral("q"), QStringLiteral("quality")},
                               QStringLiteral("JPEG quality, 1 to 100 (default 85)."),
                               QStringLiteral("Q"),
                               QStringLiteral("85")};
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Folder for the pieces (default: the current one); "
                                             "it must exist."),
                              QStringLiteral("FOLDER"),
                              QStringLiteral(".")};
    QCommandLineOption noClobber{
        {QStringLiteral("n"), QStringLiteral("no-clobber")},
        QStringLiteral("Replace no file already in the output folder: a picture whose pieces "
                       "would is written as 'NAME (2)_0001' and so on.")};
    QCommandLineOption noMetadata{
        QStringLiteral("no-metadata"),
        QStringLiteral("Do not copy the pictures' metadata into the pieces.")};
    QCommandLineOption extension{
        QStringLiteral("extension"),
        QStringLiteral("Extension of the files taken from a FOLDER (repeat it, or separate "
                       "several with commas; * for every file). Default: every format "
                       "Pantilo reads (%1).")
            .arg(readableExtensions().join(QStringLiteral(", "))),
        QStringLiteral("EXT")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Say what is done, and where in the run a failure "
                                              "happened.")};

    QList<QCommandLineOption> splitOptions() const
    {
        return {rows,   columns,   tile,       overlap,   format, quality,
                output, noClobber, noMetadata, extension, verbose};
    }
};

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
               "\nWithout --split, the window opens with the FILEs in its list.\n"
               "Exit status: 0 when every picture was split, 1 when some failed "
               "(the others\nare split), 2 for a usage error. Ctrl+C (or a TERM) stops the run "
               "within a second,\nleaving only whole pieces (130, or 143 for TERM).\n");
}

std::optional<int> countValue(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > largestCount)
        return std::nullopt;
    return value;
}

QString invalidValue(const QString& option, const QString& value, const QString& expected)
{
    return QStringLiteral("invalid value '%1' for --%2 (%3)").arg(value, option, expected);
}

std::optional<PieceFormat> pieceFormat(const QString& text)
{
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("bmp"))
        return PieceFormat::Bmp;
    if (name == QLatin1String("jpg") || name == QLatin1String("jpeg"))
        return PieceFormat::Jpeg;
    if (name == QLatin1String("png"))
        return PieceFormat::Png;
    return std::nullopt;
}

// "jpg,png", "*.jpg" and ".jpg" all name extensions; empty when one is unusable.
QStringList extensionList(const QStringList& values)
{
    QStringList extensions;
    for (const QString& value : values) {
        for (QString extension : value.split(u',')) {
            extension = extension.trimmed();
            if (extension.startsWith(QLatin1String("*.")))
                extension.remove(0, 2);
            else if (extension.startsWith(u'.'))
                extension.remove(0, 1);
            if (extension.isEmpty() || extension.contains(pathSeparator()))
                return {};
            extensions.append(extension);
        }
    }
    return extensions;
}

// "512x384" (an "X" or "×" does as well) as a tile size; invalid when either side is no
// whole number from 1.
QSize tileValue(const QString& text)
{
    const QStringList sides = text.trimmed().split(QRegularExpression(QStringLiteral("[xX×]")));
    if (sides.size() != 2)
        return {};
    const std::optional<int> width = pieceSideOfField(sides[0]);
    const std::optional<int> height = pieceSideOfField(sides[1]);
    if (!width || !height)
        return {};
    return {*width, *height};
}

// The grid's options into the fields: rows and columns, or a tile size, and the overlap.
QString readGrid(const QCommandLineParser& parser, const Options& options, SplitFields& fields)
{
    const std::optional<int> overlap = overlapOfField(parser.value(options.overlap));
    if (!overlap || parser.value(options.overlap).trimmed().isEmpty())
        return invalidValue(QStringLiteral("overlap"), parser.value(options.overlap),
                            QStringLiteral("a whole number of pixels from 0"));
    fields.overlap = *overlap;
    if (parser.isSet(options.tile)) {
        if (parser.isSet(options.rows) || parser.isSet(options.columns))
            return QStringLiteral("--tile cannot be given with --rows or --columns");
        fields.tile = tileValue(parser.value(options.tile));
        if (!fields.tile.isValid())
            return invalidValue(QStringLiteral("tile"), parser.value(options.tile),
                                QStringLiteral("WIDTHxHEIGHT in whole pixels from 1, "
                                               "such as 1024x768"));
        return {};
    }
    if (!parser.isSet(options.rows))
        return QStringLiteral("--rows is missing (or give --tile)");
    if (!parser.isSet(options.columns))
        return QStringLiteral("--columns is missing (or give --tile)");
    const std::optional<int> rows = countValue(parser.value(options.rows));
    if (!rows)
        return invalidValue(QStringLiteral("rows"), parser.value(options.rows),
                            QStringLiteral("a whole number from 1 to 32767"));
    const std::optional<int> columns = countValue(parser.value(options.columns));
    if (!columns)
        return invalidValue(QStringLiteral("columns"), parser.value(options.columns),
                            QStringLiteral("a whole number from 1 to 32767"));
    fields.rows = *rows;
    fields.columns = *columns;
    return {};
}

// Fills the request from the parsed options; the reason when a value is unusable.
QString readRequest(const QCommandLineParser& parser, const Options& options, SplitRequest& request)
{
    SplitFields& fields = request.fields;
    if (const QString reason = readGrid(parser, options, fields); !reason.isEmpty())
        return reason;
    const std::optional<PieceFormat> format = pieceFormat(parser.value(options.format));
    if (!format)
        return invalidValue(QStringLiteral("format"), parser.value(options.format),
                            QStringLiteral("bmp, jpg or png"));
    bool ok = false;
    const int quality = parser.value(options.quality).trimmed().toInt(&ok);
    if (!ok || quality < 1 || quality > 100)
        return invalidValue(QStringLiteral("quality"), parser.value(options.quality),
                            QStringLiteral("a whole number from 1 to 100"));
    const QString output = absoluteCleanPath(parser.value(options.output));
    if (isFolderPath(output) != true)
        return QStringLiteral("output folder '%1' %2")
            .arg(parser.value(options.output), pathExists(output)
                                                   ? QStringLiteral("is not a folder")
                                                   : QStringLiteral("does not exist"));
    request.extensions = parser.isSet(options.extension)
                             ? extensionList(parser.values(options.extension))
                             : readableExtensions();
    if (request.extensions.isEmpty())
        return invalidValue(QStringLiteral("extension"),
                            parser.values(options.extension).join(u','),
                            QStringLiteral("an extension such as jpg, or *"));
    request.inputs = parser.positionalArguments();
    if (request.inputs.isEmpty())
        return QStringLiteral("no files given");
    fields.format = *format;
    fields.quality = quality;
    fields.outputFolder = output;
    fields.replaceExisting = !parser.isSet(options.noClobber);
    request.metadata = !parser.isSet(options.noMetadata);
    request.verbose = parser.isSet(options.verbose);
    return {};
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
QString runDescription(const SplitRequest& request, int pictureCount)
{
    const SplitFields& fields = request.fields;
    const QString grid =
        fields.tile.isValid()
            ? QStringLiteral("%1 x %2 px").arg(fields.tile.width()).arg(fields.tile.height())
            : QStringLiteral("%1 x %2").arg(fields.rows).arg(fields.columns);
    const QString overlap = fields.overlap > 0
                                ? QStringLiteral(" overlapping by %1 px").arg(fields.overlap)
                                : QString();
    return QStringLiteral("pantilo: %1 pictures into %2 %3 pieces%4 in %5%6")
        .arg(pictureCount)
        .arg(grid, formatName(fields.format), overlap, fields.outputFolder,
             request.metadata ? QString() : QStringLiteral(", metadata not copied"));
}

// The size of the file's picture as shown (its orientation applied), from its header.
QSize shownPictureSize(const QString& path)
{
    QSize size = QImageReader(path).size();
    if (pictureTransformation(path).testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

// How many pieces each picture gives, for the progress bar: a grid of pieces of a size asks
// each file's header for its picture's size (a file that has none counts none).
QList<qint64> piecesOfPictures(const SplitHost& host, const QStringList& paths)
{
    const std::optional<GridCounts> grid = gridOfFields(gridFieldTexts(host));
    QList<qint64> counts;
    for (const QString& path : paths) {
        const QSize size = grid && grid->isTiled() ? shownPictureSize(path) : QSize(1, 1);
        counts.append(grid && !size.isEmpty() ? grid->piecesCut(size) : 0);
    }
    return counts;
}

int split(const SplitRequest& request)
{
    // Ctrl+C or a TERM ends the run within a second, wherever it is: the tool's command in
    // hand is ended, no piece is left half written under its name, and the run removes its
    // tool as usual. A second one ends the program at once, after removing the tool's folder.
    catchStopSignals({SIGINT, SIGTERM, SIGHUP}, &ToolPlacement::removeNow);
    ConsoleReport report(stderr, ::isatty(::fileno(stderr)) == 1, request.verbose);
    ConsoleDialogs dialogs(report);
    const InputFiles files = collectInputFiles(request.inputs, request.extensions, dialogs, report);
    if (caughtStopSignal() != 0) // a folder walk was cut short
        return 128 + caughtStopSignal();
    if (files.paths.isEmpty())
        return usageError(QStringLiteral("no files to split in the given folders"));

    const SplitFields& fields = request.fields;
    if (request.verbose)
        report.note(runDescription(request, int(files.paths.size())));
    // Several command-line runs at once (one per core) each run, and remove, their own tool.
    const ToolPlacement toolPlacement;
    ConsoleSplitHost host(files.paths, files.names, fields, report);
    PictureCutter cutter;
    ExifToolRunner exifTool;
    NoPieceTagger skippedTool;
    PieceTagger& tool = request.metadata ? static_cast<PieceTagger&>(exifTool) : skippedTool;
    SplitRun run(host, dialogs, cutter, tool);
    dialogs.setPictureInHand([&] {
        return PictureInHand{host.currentEntry(), cutter.pictureSize(), fields.rows, fields.columns,
                             fields.format};
    });
    if (request.metadata && fields.format == PieceFormat::Bmp)
        report.note(QStringLiteral("pantilo: BMP pieces carry no metadata: it is not copied"));
    report.startRun(piecesOfPictures(host, files.paths));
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
    const Options options;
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
