/*
 * Declares the split mode's command line. SplitCommandOptions holds one QCommandLineOption per
 * option, with its help text and, where there is one, its default value, and SplitRequest is what
 * readRequest fills in from a parser that has parsed them. splitOptions lists every option except
 * split, which the caller registers on its own, followed by the grid shape's options. Options
 * without a default, such as rows, columns, tile and the flags, are told apart by isSet, while
 * those with a default always yield a value.
 */
#pragma once

#include "app/console/gridshapeoptions.h"
#include "app/console/inputfiles.h"
#include "engine/host/splitoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace pantilo {

// A split as the command line asks for it.
struct SplitRequest {
    // Grid, format, quality, folder, naming and metadata choices, each written in as readRequest
    // accepts it.
    SplitOptions options;
    // From --verbose: the run first describes itself on the report, and reports where a failure
    // happened.
    bool verbose = false;
    // Extensions taken from folders: those of --extension, or readableExtensions when the option
    // is absent. It is never empty once readRequest has succeeded.
    QStringList extensions;
    // The positional FILE|FOLDER arguments. They may be empty when filesFrom names a list.
    QStringList inputs;
    // Where more pictures are listed, one a line ("-": standard input); none when empty.
    QString filesFrom;
    // Set by -0/--null: the names in the filesFrom list end with NUL bytes instead of line ends.
    bool listSeparatedByNul = false;
    // Each piece's path written to standard output once it has its name, ended by pathEnd.
    bool printPieces = false;
    // A line end for --print, or a NUL byte for --print0.
    char pathEnd = '\n';
};

// The options of the command line's split mode.
struct SplitCommandOptions {
    // Picks the split mode. parseCommandLine refuses the other options when it is absent.
    QCommandLineOption split{QStringLiteral("split"),
                             QStringLiteral("Split the pictures without opening the window.")};
    QCommandLineOption rows{{QStringLiteral("r"), QStringLiteral("rows")},
                            QStringLiteral("Rows of the grid (1 to 32767)."),
                            QStringLiteral("R")};
    QCommandLineOption columns{{QStringLiteral("c"), QStringLiteral("columns")},
                               QStringLiteral("Columns of the grid (1 to 32767)."),
                               QStringLiteral("C")};
    // readGrid refuses a tile size given together with rows or columns.
    QCommandLineOption tile{{QStringLiteral("t"), QStringLiteral("tile")},
                            QStringLiteral("Pieces of W x H px from the top left, in place of "
                                           "--rows and --columns; the last column and row "
                                           "hold what is left."),
                            QStringLiteral("WxH")};
    // It defaults to "0", so a value is always present, but readGrid still refuses an empty one.
    QCommandLineOption overlap{QStringLiteral("overlap"),
                               QStringLiteral("Grow every piece by N px on each side into its "
                                              "neighbours, up to the picture's edge (default "
                                              "0)."),
                               QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption format{{QStringLiteral("f"), QStringLiteral("format")},
                              QStringLiteral("Piece format: bmp, jpg (the default) or png."),
                              QStringLiteral("FORMAT"),
                              QStringLiteral("jpg")};
    // Checked for 1..100 whatever the format.
    QCommandLineOption quality{{QStringLiteral("q"), QStringLiteral("quality")},
                               QStringLiteral("JPEG quality, 1 to 100 (default 85)."),
                               QStringLiteral("Q"),
                               QStringLiteral("85")};
    // It defaults to ".", the current folder, which must exist and be a folder like any other
    // given.
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Folder for the pieces (default: the current one); "
                                             "it must exist."),
                              QStringLiteral("FOLDER"),
                              QStringLiteral(".")};
    QCommandLineOption noClobber{
        {QStringLiteral("n"), QStringLiteral("no-clobber")},
        QStringLiteral("Replace no file already in the output folder: a picture whose pieces "
                       "would is written as 'NAME (2)_0001' and so on.")};
    QCommandLineOption lossless{
        QStringLiteral("lossless"),
        QStringLiteral("Cut JPEG pictures into JPEG pieces without encoding them again: the "
                       "pieces keep the very pixels, and the grid's lines move to the "
                       "nearest lines of the picture's 8 or 16 px blocks. Other pictures are "
                       "cut as usual.")};
    QCommandLineOption noMetadata{
        QStringLiteral("no-metadata"),
        QStringLiteral("Do not copy the pictures' metadata into the pieces.")};
    QCommandLineOption noLocation{
        QStringLiteral("no-location"),
        QStringLiteral("Copy every tag but the location: no GPS position, no place names.")};
    // The help text lists readableExtensions() at the moment each SplitCommandOptions is built.
    QCommandLineOption extension{
        QStringLiteral("extension"),
        QStringLiteral("Extension of the files taken from a FOLDER (repeat it, or separate "
                       "several with commas; * for every file). Default: every format "
                       "Pantilo reads (%1).")
            .arg(readableExtensions().join(QStringLiteral(", "))),
        QStringLiteral("EXT")};
    // Parsed by NameTemplate::parse in readNaming, where a refusal becomes the usage error.
    QCommandLineOption name{
        QStringLiteral("name"),
        QStringLiteral("Name the pieces by TEMPLATE (default {base}_{n:4}): {base}, {name}, "
                       "{n}, {row}, {col}, {rows}, {cols}, {x}, {y}, {w}, {h}; {n:4} pads to "
                       "4 digits."),
        QStringLiteral("TEMPLATE"), QStringLiteral("{base}_{n:4}")};
    // Passed with --order to numberingOf, which gives the reason when either of them is unusable.
    QCommandLineOption start{QStringLiteral("start"),
                             QStringLiteral("First number of {n}, {row} and {col} (default 1)."),
                             QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption order{QStringLiteral("order"),
                             QStringLiteral("Number the pieces by rows (the default), columns, "
                                            "or reverse (rows, the last piece first)."),
                             QStringLiteral("ORDER"), QStringLiteral("rows")};
    QCommandLineOption manifest{
        QStringLiteral("manifest"),
        QStringLiteral("Write each picture's record of its cut, NAME.pieces.json, beside its "
                       "pieces (for --join).")};
    QCommandLineOption print{
        QStringLiteral("print"),
        QStringLiteral("Write each piece's path to standard output once it is named, one a "
                       "line.")};
    QCommandLineOption print0{QStringLiteral("print0"),
                              QStringLiteral("As --print, each path ended by a NUL byte.")};
    QCommandLineOption filesFrom{
        QStringLiteral("files-from"),
        QStringLiteral("Split the pictures listed in FILE too, one a line (- for standard "
                       "input)."),
        QStringLiteral("FILE")};
    // Its short spelling is -0.
    QCommandLineOption nulSeparated{
        {QStringLiteral("0"), QStringLiteral("null")},
        QStringLiteral("The names of --files-from are ended by NUL bytes.")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Say what is done, and where in the run a failure "
                                              "happened.")};
    // The grid shape's own options, appended by splitOptions and read last by readRequest.
    GridShapeCommandOptions shape;

    QList<QCommandLineOption> splitOptions() const
    {
        // Every split option except split itself, which parseCommandLine adds separately before
        // these.
        return QList<QCommandLineOption>{
                   rows,   columns,   tile,       overlap,    format,    quality,   lossless,
                   output, noClobber, noMetadata, noLocation, extension, verbose,   name,
                   start,  order,     manifest,   print,      print0,    filesFrom, nulSeparated}
               + shape.list();
    }
};

// Fills the request from the parsed options; the reason when a value is unusable.
QString readRequest(const QCommandLineParser& parser, const SplitCommandOptions& options,
                    SplitRequest& request);

// Why the output folder given (-o FOLDER) cannot take files: "output folder 'x' does not
// exist" or "... is not a folder"; empty when it can.
QString outputFolderProblem(const QString& given);

} // namespace pantilo
