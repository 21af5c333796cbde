#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A stand-in for the metadata tool, placed where a run looks for the tool: it writes every
// command it is given to a log, each argument exactly as it arrived, and does nothing else.
// It serves both ways the tool is driven: started once per command with the arguments, and
// kept open ("-stay_open True -@ -") reading one argument per line up to "-execute<N>",
// answering "{ready<N>}".
namespace recordingtool {

// Writes the tool (a Perl script, owner-only permissions) at toolPath, logging to logPath.
bool install(const QString& toolPath, const QString& logPath);
// The commands logged so far, each as its list of arguments.
QList<QStringList> commands(const QString& logPath);
// A tool that only leaves a file at markerPath when it is started at all.
bool installMarker(const QString& toolPath, const QString& markerPath);

} // namespace recordingtool
