#include "app/console/joincommand.h"

#include "app/console/commandline.h"
#include "app/console/consolereport.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

namespace pantilo {

namespace {

constexpr int DefaultQuality = 90; // a result encoded again loses little more

JoinCommand refused(const QString& reason)
{
    JoinCommand command;
    command.usageError = reason;
    return command;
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
                                     QStringLiteral("JPEG quality of the result, 1 to 100."),
                                     QStringLiteral("Q"), QString::number(DefaultQuality));
    parser.addOptions({join, output, quality});
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("--join takes no other files; the manifest lists them"));
    if (!parser.isSet(output))
        return refused(QStringLiteral("--join needs -o OUT, the picture to write"));
    bool isNumber = false;
    const int qualityValue = parser.value(quality).toInt(&isNumber);
    if (!isNumber || qualityValue < 1 || qualityValue > 100)
        return refused(QStringLiteral("the quality must be a whole number from 1 to 100"));
    JoinCommand command;
    command.request = JoinRequest{parser.value(join), parser.value(output), qualityValue};
    return command;
}

int runJoin(const JoinRequest& request)
{
    const JoinResult result = joinPieces(request);
    if (result.joined)
        return AllSplit;
    std::fprintf(stderr, "pantilo: %s\n", printableText(result.message).toUtf8().constData());
    return SomeFailed;
}

} // namespace pantilo
