/*
 * Turns the parsed split options into a SplitRequest. It checks each value in turn and returns a
 * one-line reason for the first one that is unusable, or an empty string when all of them are.
 * readRequest drives it: first the grid through readGrid, then the format, quality, output folder
 * and extensions, then names, numbering and listing through readNaming, then the clashes between
 * flags, and last the grid's shape through readGridShape, whose reason it returns. Fields go into
 * the request as they are read, so when a reason comes back the request holds a partial mix, and
 * only an empty reason makes it usable.
 */
#include "app/console/commandlineoptions.h"

#include "app/console/inputfiles.h"
#include "engine/platform/extensionlist.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/gridfields.h"

#include <QRegularExpression>

namespace pantilo {

namespace {

// Both counts must lie in 1..32767. Their product is at most 32767 x 32767 = 1,073,676,289, which
// still fits the int of readGrid's cutCells.
constexpr int largestCount = 32767; // the cutter counts rows and columns in 16 bits

// Spaces around the number are dropped, so " 3 " gives 3, while "0", "32768", "2.5" and an empty
// text give no value.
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

// Every --extension given, each a list (see extensionsOfList); empty when one is unusable.
QStringList extensionList(const QStringList& values)
{
    QStringList extensions;
    for (const QString& value : values) {
        const QStringList named = extensionsOfList(value);
        // One unusable --extension value spoils the whole list, and readRequest then reports every
        // value given, joined by commas.
        if (named.isEmpty())
            return {};
        extensions += named;
    }
    return extensions;
}

// "512x384" (an "X" or "×" does as well) as a tile size; invalid when either side is no
// whole number from 1.
QSize tileValue(const QString& text)
{
    // The split must give exactly two sides: "512x384" gives 512 by 384, while "512" or
    // "512x384x2" give the default QSize, which is invalid and which readGrid's isValid check
    // refuses.
    const QStringList sides = text.trimmed().split(QRegularExpression(QStringLiteral("[xX×]")));
    if (sides.size() != 2)
        return {};
    const std::optional<int> width = pieceSideOfField(sides[0]);
    const std::optional<int> height = pieceSideOfField(sides[1]);
    if (!width || !height)
        return {};
    return {*width, *height};
}

// The grid's options: rows and columns, or a tile size, and the overlap.
QString readGrid(const QCommandLineParser& parser, const SplitCommandOptions& options,
                 GridCounts& grid)
{
    const std::optional<int> overlap = overlapOfField(parser.value(options.overlap));
    // The overlap always has a value, "0" by default, so an empty one comes only from an explicit
    // "--overlap=". It is refused here whatever overlapOfField makes of it.
    if (!overlap || parser.value(options.overlap).trimmed().isEmpty())
        return invalidValue(QStringLiteral("overlap"), parser.value(options.overlap),
                            QStringLiteral("a whole number of pixels from 0"));
    grid.overlap = *overlap;
    // A tile size rules out rows and columns and returns before reading them, so rows, columns and
    // cutCells keep the values a GridCounts starts with.
    if (parser.isSet(options.tile)) {
        if (parser.isSet(options.rows) || parser.isSet(options.columns))
            return QStringLiteral("--tile cannot be given with --rows or --columns");
        grid.tile = tileValue(parser.value(options.tile));
        if (!grid.tile.isValid())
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
    grid.rows = *rows;
    grid.columns = *columns;
    // For example, -r 2 -c 3 gives cutCells 6.
    grid.cutCells = *rows * *columns;
    return {};
}

// The pieces' names and numbering, the record of the cut, and where the names go and come.
QString readNaming(const QCommandLineParser& parser, const SplitCommandOptions& options,
                   SplitRequest& request)
{
    const std::variant<NameTemplate, QString> nameTemplate =
        NameTemplate::parse(parser.value(options.name));
    if (const QString* refusal = std::get_if<QString>(&nameTemplate))
        return *refusal;
    const std::variant<Numbering, QString> numbering =
        numberingOf(parser.value(options.start), parser.value(options.order));
    if (const QString* refusal = std::get_if<QString>(&numbering))
        return *refusal;
    request.options.nameTemplate = std::get<NameTemplate>(nameTemplate);
    request.options.numbering = std::get<Numbering>(numbering);
    request.options.writeManifest = parser.isSet(options.manifest);
    request.printPieces = parser.isSet(options.print) || parser.isSet(options.print0);
    // Either flag turns printing on, and --print0 sets the NUL ending even when --print is also
    // given.
    request.pathEnd = parser.isSet(options.print0) ? '\0' : '\n';
    request.filesFrom = parser.value(options.filesFrom);
    request.listSeparatedByNul = parser.isSet(options.nulSeparated);
    // An explicit empty --files-from is refused. Leaving the option out keeps filesFrom empty,
    // which means no list.
    if (parser.isSet(options.filesFrom) && request.filesFrom.isEmpty())
        return invalidValue(QStringLiteral("files-from"), {},
                            QStringLiteral("a file, or - for standard input"));
    return {};
}

} // namespace

QString readRequest(const QCommandLineParser& parser, const SplitCommandOptions& options,
                    SplitRequest& request)
{
    GridCounts grid;
    if (const QString reason = readGrid(parser, options, grid); !reason.isEmpty())
        return reason;
    const std::optional<PieceFormat> format = pieceFormat(parser.value(options.format));
    if (!format)
        return invalidValue(QStringLiteral("format"), parser.value(options.format),
                            QStringLiteral("bmp, jpg or png"));
    bool ok = false;
    // The quality is checked whatever the format, so -q 0 is refused even with --format png.
    const int quality = parser.value(options.quality).trimmed().toInt(&ok);
    if (!ok || quality < 1 || quality > 100)
        return invalidValue(QStringLiteral("quality"), parser.value(options.quality),
                            QStringLiteral("a whole number from 1 to 100"));
    // The request keeps the absolute, cleaned path, while the check gets the value as typed and
    // cleans it again itself.
    const QString output = absoluteCleanPath(parser.value(options.output));
    const QString outputProblem = outputFolderProblem(parser.value(options.output));
    if (!outputProblem.isEmpty())
        return outputProblem;
    request.extensions = parser.isSet(options.extension)
                             ? extensionList(parser.values(options.extension))
                             : readableExtensions();
    // This is reached only through --extension, because readableExtensions is used when the option
    // is absent.
    if (request.extensions.isEmpty())
        return invalidValue(QStringLiteral("extension"),
                            parser.values(options.extension).join(u','),
                            QStringLiteral("an extension such as jpg, or *"));
    if (const QString reason = readNaming(parser, options, request); !reason.isEmpty())
        return reason;
    request.inputs = parser.positionalArguments();
    // Pictures may come from the positional arguments, from --files-from or from both. It is a
    // usage error only when neither gives any.
    if (request.inputs.isEmpty() && request.filesFrom.isEmpty())
        return QStringLiteral("no files given");
    SplitOptions& chosen = request.options;
    chosen.grid = GridOptions::ofCounts(grid);
    chosen.format = *format;
    // The range 1..100 checked above fits quint8 without loss.
    chosen.quality = quint8(quality);
    chosen.outputFolder = output;
    chosen.replaceExisting = !parser.isSet(options.noClobber);
    chosen.copyMetadata = !parser.isSet(options.noMetadata);
    chosen.leaveOutLocation = parser.isSet(options.noLocation);
    // Leaving out the location edits copied metadata, so it has no meaning when nothing is copied.
    if (chosen.leaveOutLocation && !chosen.copyMetadata)
        return QStringLiteral("--no-location leaves out part of the metadata: it cannot be given "
                              "with --no-metadata");
    chosen.losslessJpeg = parser.isSet(options.lossless);
    // Only JPEG pieces allow --lossless. The message repeats the format as it was typed, trimmed.
    if (chosen.losslessJpeg && chosen.format != PieceFormat::Jpeg)
        return QStringLiteral("--lossless makes JPEG pieces: it cannot be given with --format %1")
            .arg(parser.value(options.format).trimmed());
    request.verbose = parser.isSet(options.verbose);
    // The shape options are read last, into the options filled so far, and their reason, empty or
    // not, becomes the request's.
    return readGridShape(parser, options.shape, chosen);
}

QString outputFolderProblem(const QString& given)
{
    const QString folder = absoluteCleanPath(given);
    // Only a true answer from isFolderPath passes. Otherwise the wording depends on whether
    // anything exists at the path.
    if (isFolderPath(folder) == true)
        return {};
    return QStringLiteral("output folder '%1' %2")
        .arg(given, pathExists(folder) ? QStringLiteral("is not a folder")
                                       : QStringLiteral("does not exist"));
}

} // namespace pantilo
