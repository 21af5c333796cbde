#include "engine/tool/toolcommand.h"

namespace pantilo {

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

QString toolPathArgument(const QString& path)
{
    const bool special = path.startsWith(u'-') || path == QStringLiteral("@");
    return special ? QStringLiteral("./") + path : path;
}

ToolCommand tagCopyCommand(const QString& toolPath, const QString& entryPath,
                           const QString& piecePath)
{
    ToolCommand command;
    command.commandLine = quoted(toolPath) + QStringLiteral(" -tagsFromFile ") + quoted(entryPath)
                          + u' ' + quoted(piecePath);
    command.program = toolPath;
    command.arguments = {QStringLiteral("-tagsFromFile"), toolPathArgument(entryPath),
                         toolPathArgument(piecePath)};
    return command;
}

ToolCommand backupDeleteCommand(const QString& toolPath, const QString& piecePath)
{
    ToolCommand command;
    command.commandLine =
        quoted(toolPath) + QStringLiteral(" -delete_original! ") + quoted(piecePath);
    command.program = toolPath;
    command.arguments = backupDeleteArguments({toolPathArgument(piecePath)});
    return command;
}

QStringList backupDeleteArguments(const QStringList& pieces)
{
    return QStringList{QStringLiteral("-delete_original!")} + pieces;
}

QStringList pieceTagCopyArguments(const QString& source, const QStringList& pieces,
                                  bool sourceDescribesWholePicture)
{
    // The source file's own properties (its size, sampling) are no tags of the piece: copied
    // one by one, as an exclusion makes the tool copy, they would land in XMP as the whole
    // picture's size.
    QStringList arguments{QStringLiteral("-tagsFromFile"),    source,
                          QStringLiteral("--IFD1:all"),       QStringLiteral("--Orientation"),
                          QStringLiteral("--ExifImageWidth"), QStringLiteral("--ExifImageHeight"),
                          QStringLiteral("--File:all")};
    if (sourceDescribesWholePicture)
        arguments << QStringLiteral("--ImageWidth") << QStringLiteral("--ImageHeight");
    return arguments + pieces;
}

QStringList locationExclusions()
{
    // By name, in every group: EXIF's GPS block and XMP's GPS tags all begin with "GPS"; the
    // place names are XMP's and IPTC's (City, Sub-location, State, Province-State, Country,
    // CountryCode, Country-PrimaryLocationName, Location, LocationShown…, LocationCreated…).
    static const QStringList exclusions = {
        QStringLiteral("--GPS*"),           QStringLiteral("--City"),
        QStringLiteral("--Sub-location"),   QStringLiteral("--State"),
        QStringLiteral("--Province-State"), QStringLiteral("--Country*"),
        QStringLiteral("--Location*"),
    };
    return exclusions;
}

QStringList PieceTagCopy::arguments(const QStringList& pieces) const
{
    const QStringList location = leavingOutLocation ? locationExclusions() : QStringList();
    if (leavingOutWholePictureTags)
        return pieceTagCopyArguments(source, location + pieces, sourceDescribesWholePicture);
    return QStringList{QStringLiteral("-tagsFromFile"), source} + location + pieces;
}

} // namespace pantilo
