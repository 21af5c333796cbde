#include "engine/tool/toolcommand.h"

namespace pantilo {

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// A relative path that begins with "-" would be read as an option, and a source named
// "@" as the target itself.
QString pathArgument(const QString& path)
{
    const bool special = path.startsWith(u'-') || path == QStringLiteral("@");
    return special ? QStringLiteral("./") + path : path;
}

} // namespace

ToolCommand tagCopyCommand(const QString& toolPath, const QString& entryPath,
                           const QString& piecePath)
{
    ToolCommand command;
    command.commandLine = quoted(toolPath) + QStringLiteral(" -tagsFromFile ") + quoted(entryPath)
                          + u' ' + quoted(piecePath);
    command.program = toolPath;
    // A "%" in the source name is left for the runner (ExifToolRunner), since the tool has
    // no escape for it.
    command.arguments = {QStringLiteral("-tagsFromFile"), pathArgument(entryPath),
                         pathArgument(piecePath)};
    return command;
}

ToolCommand backupDeleteCommand(const QString& toolPath, const QString& piecePath)
{
    ToolCommand command;
    command.commandLine =
        quoted(toolPath) + QStringLiteral(" -delete_original! ") + quoted(piecePath);
    command.program = toolPath;
    command.arguments = {QStringLiteral("-delete_original!"), pathArgument(piecePath)};
    return command;
}

QStringList pieceTagCopyArguments(const QString& source, const QStringList& pieces,
                                  bool sourceDescribesWholePicture)
{
    QStringList arguments{QStringLiteral("-tagsFromFile"),    source,
                          QStringLiteral("--IFD1:all"),       QStringLiteral("--Orientation"),
                          QStringLiteral("--ExifImageWidth"), QStringLiteral("--ExifImageHeight")};
    if (sourceDescribesWholePicture)
        arguments << QStringLiteral("--ImageWidth") << QStringLiteral("--ImageHeight");
    return arguments + pieces;
}

} // namespace pantilo
