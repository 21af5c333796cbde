#include "toolcommand.h"

namespace pantilo {

namespace {

QString quoted(const QString& text) { return u'"' + text + u'"'; }

// A relative path that begins with "-" would be read as an option.
QString pathArgument(const QString& path)
{
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}

} // namespace

ToolCommand TagCopyCommand(const QString& toolPath, const QString& entryPath,
                           const QString& piecePath)
{
    ToolCommand command;
    command.commandLine = quoted(toolPath) + QStringLiteral(" -tagsFromFile ") + quoted(entryPath)
                          + u' ' + quoted(piecePath);
    command.program = toolPath;
    // The tool reads "%" in the source name as a format code; "%%" is a literal one.
    QString source = pathArgument(entryPath);
    source.replace(u'%', QStringLiteral("%%"));
    command.arguments = {QStringLiteral("-tagsFromFile"), source, pathArgument(piecePath)};
    return command;
}

ToolCommand BackupDeleteCommand(const QString& toolPath, const QString& piecePath)
{
    ToolCommand command;
    command.commandLine =
        quoted(toolPath) + QStringLiteral(" -delete_original! ") + quoted(piecePath);
    command.program = toolPath;
    command.arguments = {QStringLiteral("-delete_original!"), pathArgument(piecePath)};
    return command;
}

} // namespace pantilo
