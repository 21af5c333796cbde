#pragma once

#include <QString>
#include <QStringList>

namespace pantilo {

// One command for the metadata tool: its command-line text (what logs and tests compare)
// and the program with its arguments, which is what is actually started. Paths reach the
// tool as whole arguments, never through a shell.
struct ToolCommand {
    QString commandLine;
    QString program;
    QStringList arguments;
};

// "<tool>" -tagsFromFile "<entry>" "<piece>"
ToolCommand tagCopyCommand(const QString& toolPath, const QString& entryPath,
                           const QString& piecePath);
// "<tool>" -delete_original! "<piece>"
ToolCommand backupDeleteCommand(const QString& toolPath, const QString& piecePath);
// What the tool is given to delete the backups it made of the pieces.
QStringList backupDeleteArguments(const QStringList& pieces);

// What the tool is given for a tag copy from a source into pieces: the copy leaves out the
// tags that describe the whole picture rather than a piece of it, its EXIF thumbnail (the
// whole of IFD1), its orientation (the pieces are cut upright from the picture as it is
// shown) and its stored size. Every other tag lands as the plain copy puts it, but for a
// source that carries such tags (ExifSummary), whose pieces also go without the picture's
// size that a plain copy writes into XMP from the file itself.
QStringList pieceTagCopyArguments(const QString& source, const QStringList& pieces,
                                  bool sourceDescribesWholePicture = false);

// The tag copy of one source into its pieces, as the tool is given it.
struct PieceTagCopy {
    QString source; // as toolPathArgument gives it
    bool sourceDescribesWholePicture = false;
    bool leavingOutWholePictureTags = true; // off: every tag, the way that is measured against
    bool leavingOutLocation = false;        // on: no tag that tells where the picture was taken

    QStringList arguments(const QStringList& pieces) const;
};

// The tool's arguments that keep a copy from carrying the location: the GPS tags, XMP's GPS
// and location tags and IPTC's place names.
QStringList locationExclusions();

// A path as the tool takes it for a file: a relative path that begins with "-" would be read
// as an option, and a source named "@" as the target itself, so they get "./" in front.
QString toolPathArgument(const QString& path);

} // namespace pantilo
