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
    QStringList arguments{QStringLiteral("-tagsFromFile"),    source,
                          QStringLiteral("--IFD1:all"),       QStringLiteral("--Orientation"),
                          QStringLiteral("--ExifImageWidth"), QStringLiteral("--ExifImageHeight")};
    if (sourceDescribesWholePicture)
        arguments << QStringLiteral("--ImageWidth") << QStringLiteral("--ImageHeight");
    return arguments + pieces;
}

QStringList PieceTagCopy::arguments(const QStringList& pieces) const
{
    if (leavingOutWholePictureTags)
        return pieceTagCopyArguments(source, pieces, sourceDescribesWholePicture);
    return QStringList{QStringLiteral("-tagsFromFile"), source} + pieces;
}

} // namespace pantilo
