#pragma once

#include "engine/host/splithost.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// What the tool is given for a tag copy from a source into pieces: the copy leaves out the
// tags that describe the whole picture rather than a piece of it, its EXIF thumbnail (the
// whole of IFD1), its orientation (the pieces are cut upright from the picture as it is
// shown) and its stored size. Every other tag lands as the plain copy puts it, but for a
// source that carries such tags (ExifSummary), whose pieces also go without the picture's
// size that a plain copy writes into XMP from the file itself.
QStringList pieceTagCopyArguments(const QString& source, const QStringList& pieces,
                                  bool sourceDescribesWholePicture = false);

// Runs tool commands and waits for them. Results are exit codes, or a start error's
// number + 0x80040000.
class ToolRunner {
public:
    virtual ~ToolRunner() = default;

    virtual qint32 runAndWait(const ToolCommand& command, std::optional<int> windowStyle) = 0;
    virtual qint32 runAndWaitWithProgress(const ToolCommand& command,
                                          std::optional<int> windowStyle, ProgressBar* bar,
                                          const QString& text, qint32 value, qint32 count) = 0;
    // The tool is in place and commands for it will follow.
    virtual void prepare(const QString& /*program*/) {}
    // The JPEG pieces of the source named by the tag copy (whose piece is not used) are about
    // to be written, each opening as the stand-in does: a runner may copy their tags ahead.
    virtual void copyTagsAhead(const ToolCommand& /*tagCopy*/, const QByteArray& /*standIn*/) {}
    // Ends whatever process the runner keeps open; called before the tool file is deleted.
    virtual void finish() {}
};

// A runner that carries out no command: for splits without metadata.
class NoToolRunner : public ToolRunner {
public:
    qint32 runAndWait(const ToolCommand&, std::optional<int>) override { return 0; }
    qint32 runAndWaitWithProgress(const ToolCommand&, std::optional<int>, ProgressBar*,
                                  const QString&, qint32, qint32) override
    {
        return 0;
    }
};

} // namespace pantilo
