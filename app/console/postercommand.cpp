/*
 * Reads the --poster command line and writes one PDF per picture. parsePosterCommand answers
 * --help first. It then refuses repeated value options, faulty layout options, a bad output folder
 * and an empty picture list, in that order; the layout values reach readPosterOptions as raw text.
 * runPosters walks the pictures in turn. For each one it picks a PDF path with posterPdfPath,
 * given the paths already written in this run, and hands it to writePoster, which prints either a
 * summary or the failure. A stop signal or DecodingStopped ends the loop; the exit status is then
 * 128 plus the signal, SomeFailed when any poster failed, or AllSplit.
 */
#include "app/console/postercommand.h"

#include "app/console/commandline.h"
#include "app/console/commandlineoptions.h"
#include "app/console/consolereport.h"
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/stopsignals.h"
#include "engine/poster/posteroptions.h"
#include "engine/poster/posterpdf.h"
#include "engine/split/piecenames.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

namespace pantilo {

namespace {

PosterCommand refused(const QString& reason)
{
    PosterCommand command;
    command.usageError = reason;
    return command;
}

// The description and value name are C strings read as UTF-8.
QCommandLineOption valueOption(const QStringList& names, const char* description,
                               const char* valueName)
{
    return QCommandLineOption(names, QString::fromUtf8(description), QString::fromUtf8(valueName));
}

void writeLine(const QString& text)
{
    // No prefix is added here: progress lines start with their position, and failure lines carry
    // "pantilo:" in the caller's text.
    std::fprintf(stderr, "%s\n", printableText(text).toUtf8().constData());
}

// The reason a poster was not written, in plain words: the layout's own ("the glue strip is
// as wide as ..."), the system's for the PDF ("cannot write a.pdf: No space left on device"),
// or the error's.
QString failureText(const RuntimeError& error, const QString& pdfPath)
{
    // The system's reason comes first and names only the PDF's file name, not its folder.
    if (error.systemError() != 0)
        return QStringLiteral("cannot write %1: %2")
            .arg(fileNameOfPath(pdfPath),
                 QString::fromLocal8Bit(std::strerror(error.systemError())));
    if (error.number() == InvalidPicture)
        return QStringLiteral("not a picture that can be read");
    if (error.number() == OutOfMemory)
        return QStringLiteral("not enough memory for the poster");
    // An empty description falls back to the error number's standard text; its first letter is
    // then lowered, and an empty text stays empty.
    const QString text =
        error.description().isEmpty() ? standardDescription(error.number()) : error.description();
    return text.isEmpty() ? text : text.at(0).toLower() + text.mid(1);
}

// Writes the poster of one picture; a failure goes to standard error. False when none was
// written.
bool writePoster(const QString& picture, const QString& position, const PosterRequest& request,
                 const QString& pdfPath)
{
    try {
        // The writer gets an absolute path, while the printed lines keep the picture as the user
        // wrote it.
        const PosterLayout layout = writePosterPdf(absoluteCleanPath(picture), request, pdfPath);
        writeLine(QStringLiteral("%1 %2: %3").arg(position, picture, posterSummary(layout)));
        // A second line follows the summary, and only for a poster that was written.
        const QString warning = lowResolutionWarning(layout);
        if (!warning.isEmpty())
            writeLine(QStringLiteral("%1 %2: %3").arg(position, picture, warning));
        return true;
    } catch (const RuntimeError& error) {
        writeLine(QStringLiteral("pantilo: %1: %2").arg(picture, failureText(error, pdfPath)));
    } catch (const std::bad_alloc&) {
        writeLine(QStringLiteral("pantilo: %1: not enough memory for the poster").arg(picture));
    }
    return false;
}

} // namespace

bool asksForPoster(const QStringList& arguments)
{
    return asksForMode(arguments, QStringLiteral("poster"));
}

PosterCommand parsePosterCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Added before parsing, so -h and --help are known options; help is answered ahead of every
    // other check, even when no pictures are given.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption paper = valueOption(
        {"poster"},
        "Print each picture as a poster on sheets of PAPER (A0 to A6, Letter, Legal, Tabloid; "
        "add ,landscape or ,portrait to fix their direction): one PDF per picture.",
        "PAPER");
    const QCommandLineOption pages = valueOption(
        {"pages"}, "As large as fits on C sheets across and R down (default 2x2).", "CxR");
    const QCommandLineOption width =
        valueOption({"poster-width"}, "The poster this wide (1.2m, 40in).", "LENGTH");
    const QCommandLineOption dpi = valueOption({"dpi"}, "Each pixel 1/D of an inch wide.", "D");
    const QCommandLineOption glue =
        valueOption({"glue"}, "The strip the next sheet is glued over (default 8mm).", "LENGTH");
    const QCommandLineOption margin = valueOption(
        {"print-margin"}, "The edge the printer cannot print on (default 5mm).", "LENGTH");
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Folder for the PDFs (default: the current one); it must exist."),
        QStringLiteral("FOLDER"), QStringLiteral("."));
    const QCommandLineOption noClobber(
        {QStringLiteral("n"), QStringLiteral("no-clobber")},
        QStringLiteral("Replace no PDF: write 'NAME (2).pdf' and so on instead."));
    parser.addOptions({paper, pages, width, dpi, glue, margin, output, noClobber});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Pictures."),
                                 QStringLiteral("FILE..."));
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    PosterCommand command;
    if (parser.isSet(help)) {
        command.answer = parser.helpText();
        return command;
    }
    // The parser keeps every occurrence and value() returns the last, so a repeat is refused
    // instead of quietly overriding. -n is a flag and is not in the list. For -o the name shown is
    // "output".
    for (const QCommandLineOption& single : {paper, pages, width, dpi, glue, margin, output}) {
        if (parser.values(single).size() > 1)
            return refused(
                QStringLiteral("--%1 is given more than once").arg(single.names().last()));
    }
    const PosterOptions options =
        readPosterOptions({parser.value(paper), parser.value(pages), parser.value(width),
                           parser.value(dpi), parser.value(glue), parser.value(margin)});
    if (!options.problem.isEmpty())
        return refused(options.problem);
    // With both a bad folder and no pictures, the folder's reason is the one reported.
    const QString folderProblem = outputFolderProblem(parser.value(output));
    if (!folderProblem.isEmpty())
        return refused(folderProblem);
    if (parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("--poster needs the pictures to print"));
    command.request = options.request;
    // The default "." is turned into a full path here, at parse time.
    command.outputFolder = absoluteCleanPath(parser.value(output));
    command.keepExisting = parser.isSet(noClobber);
    command.pictures = parser.positionalArguments();
    return command;
}

int runPosters(const PosterCommand& command)
{
    // Ctrl+C or a TERM ends the run within a page: the PDF in hand is not written.
    catchStopSignals({SIGINT, SIGTERM}, nullptr);
    // Only PDFs whose poster succeeded are added; each later call to posterPdfPath sees them.
    QSet<QString> written;
    int failed = 0;
    const qsizetype count = command.pictures.size();
    // The signal is tested before each picture, so one caught during a picture ends the run once
    // writePoster returns or throws.
    for (qsizetype i = 0; i < count && caughtStopSignal() == 0; ++i) {
        const QString& picture = command.pictures.at(i);
        // value(0) avoids reading past the end when nameParts returns an empty list.
        const QString baseName = nameParts(fileNameOfPath(picture)).value(0);
        const QString pdf =
            posterPdfPath(command.outputFolder, baseName, written, command.keepExisting);
        // The second of three pictures is shown as "[2/3]".
        const QString position = QStringLiteral("[%1/%2]").arg(i + 1).arg(count);
        try {
            if (writePoster(picture, position, command.request, pdf))
                written.insert(pdf);
            else
                ++failed;
        } catch (const DecodingStopped&) {
            // A stopped decode ends the whole run: later pictures are not tried, and this one is
            // not counted as failed.
            break;
        }
    }
    if (caughtStopSignal() != 0)
        return 128 + caughtStopSignal(); // as a shell reports a program ended by the signal
    return failed > 0 ? SomeFailed : AllSplit;
}

} // namespace pantilo
