/*
 * Reads the --join command line into a JoinRequest and carries it out on the console.
 * parseJoinCommand tests the arguments in a fixed order: the parser's own errors, stray files, a
 * missing -o, then the quality's range. It returns the first reason found as usageError, and
 * otherwise the request, with quality 90 when -q is absent. runJoin catches the stop signals and
 * attaches an ExifTool runner as the request's tagger. It then joins the pieces and turns the
 * result into an exit status: 128 plus the signal when stopped, SomeFailed when the join failed or
 * the tags were not copied, AllSplit otherwise.
 */
#include "app/console/joincommand.h"

#include "app/console/commandline.h"
#include "app/console/consolereport.h"
#include "engine/platform/stopsignals.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolfile.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>

namespace pantilo {

namespace {

// Passed as the -q option's default value text, so a command line without -q parses as 90.
constexpr int DefaultQuality = 90; // a result encoded again loses little more

// Only the reason is set; the request stays default-constructed.
JoinCommand refused(const QString& reason)
{
    JoinCommand command;
    command.usageError = reason;
    return command;
}

void printLine(const QString& line)
{
    // Each line gets the program's name as a prefix and goes through printableText before its
    // UTF-8 bytes reach standard error.
    std::fprintf(stderr, "pantilo: %s\n", printableText(line).toUtf8().constData());
}

} // namespace

bool asksForJoin(const QStringList& arguments)
{
    return asksForMode(arguments, QStringLiteral("join"));
}

JoinCommand parseJoinCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption join(QStringLiteral("join"),
                                  QStringLiteral("Join the pieces a manifest lists."),
                                  QStringLiteral("MANIFEST"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The picture to write."), QStringLiteral("OUT"));
    const QCommandLineOption quality({QStringLiteral("q"), QStringLiteral("quality")},
                                     QStringLiteral("JPEG quality of a result encoded again, 1 "
                                                    "to 100 (not of pieces cut with --lossless, "
                                                    "joined block for block)."),
                                     QStringLiteral("Q"), QString::number(DefaultQuality));
    parser.addOptions({join, output, quality});
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("--join takes no other files; the manifest lists them"));
    if (!parser.isSet(output))
        return refused(QStringLiteral("--join needs -o OUT, the picture to write"));
    bool isNumber = false;
    // Text such as "9x" or an empty value leaves isNumber false; "0" or "101" parse but fall
    // outside 1 to 100, and both get the same reason.
    const int qualityValue = parser.value(quality).toInt(&isNumber);
    if (!isNumber || qualityValue < 1 || qualityValue > 100)
        return refused(QStringLiteral("the quality must be a whole number from 1 to 100"));
    JoinCommand command;
    command.request = JoinRequest{parser.value(join), parser.value(output), qualityValue};
    return command;
}

int runJoin(JoinRequest request)
{
    // Ctrl+C or a TERM stops the join; a second one ends the program after removing the
    // tool's folder.
    catchStopSignals({SIGINT, SIGTERM, SIGHUP}, &ToolPlacement::removeNow);
    // Lives until runJoin returns, so it spans both the join and the tag copy.
    const ToolPlacement toolPlacement; // the join's own, as a split's
    ExifToolRunner exifTool;
    // The runner is a local, so the request's tagger pointer is only valid during this call.
    request.tagger = &exifTool;
    const std::optional<PieceFormat> format = joinedFormatOf(request.outputPath);
    // Printed before the join starts; an output path whose format joinedFormatOf cannot tell gets
    // no warning.
    if (format && !pieceFormatEntry(*format).taggable)
        printLine(QStringLiteral("BMP pictures carry no metadata: it is not copied"));
    const JoinResult result = joinPieces(request);
    // A caught signal outranks the result, even a finished join: SIGINT (2) gives 130, SIGTERM
    // (15) gives 143.
    if (caughtStopSignal() != 0)
        return 128 + caughtStopSignal();
    if (!result.joined) {
        printLine(result.message);
        return SomeFailed;
    }
    if (!result.note.isEmpty())
        printLine(result.note);
    // A joined picture with no tags problem is the only way to AllSplit.
    if (result.tagsProblem.isEmpty())
        return AllSplit;
    // As a split's picture whose tags were not copied: the picture is there, the run failed.
    printLine(
        QStringLiteral("%1: metadata not copied (%2)").arg(request.outputPath, result.tagsProblem));
    return SomeFailed;
}

} // namespace pantilo
