/*
 * Copies a source's tags into a joined picture through a PieceTagger. The constructor decides
 * whether tagging runs: with no tagger, an untaggable format, an unreadable source or a tool that
 * cannot be placed, m_tagger stays null and writingPath stays the output path. Otherwise finish
 * tags and settles the written picture, keeps the first failure as problem, and ends the tool. The
 * destructor also ends it, so a join that throws still finishes the tagger and deletes the tool.
 */
#include "engine/join/jointagging.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"
#include "engine/tool/toolfile.h"

namespace pantilo {

JoinTagging::JoinTagging(PieceTagger* tagger, const QString& sourcePath, const QString& outputPath,
                         PieceFormat format)
    : m_outputPath(outputPath), m_writingPath(outputPath)
{
    // Returning here leaves m_problem empty, since no tags were asked for.
    if (!tagger || !pieceFormatEntry(format).taggable)
        return;
    try {
        checkRegularFile(sourcePath);
    } catch (const RuntimeError& error) {
        m_problem = error.number() == FileNotFound
                        ? QStringLiteral("the source %1 is missing").arg(sourcePath)
                        : QStringLiteral("the source %1 cannot be read: %2")
                              .arg(sourcePath, error.description());
        return;
    }
    // Set before placeTool, which clears it on failure; that is why it is checked again just
    // below.
    m_tagger = tagger;
    placeTool();
    if (!m_tagger)
        return;
    m_tagger->beginRun(m_toolPath);
    m_tagger->beginSource(sourcePath, QByteArray());
    // What a killed join or split left there goes, as a split's first piece clears it.
    removeLeftoversOfEndedRuns(folderOfPath(outputPath));
    m_writingPath = m_tagger->writingPath(outputPath);
}

JoinTagging::~JoinTagging()
{
    endTool();
}

// As the split places it: written anew where none stands, and run only when it is ours.
void JoinTagging::placeTool()
{
    try {
        m_toolPath = toolPath();
        if (placeToolFile(m_toolPath, loadToolImage(), [] {}) == ToolFileState::Trusted)
            return;
        m_problem = QStringLiteral("%1 is not safe to run").arg(m_toolPath);
    } catch (const RuntimeError& error) {
        m_problem =
            QStringLiteral("the metadata tool cannot be placed: %1").arg(error.description());
    }
    // A null tagger makes finish and endTool do nothing, so the picture is written straight at its
    // name.
    m_tagger = nullptr;
}

void JoinTagging::finish(bool written)
{
    if (!m_tagger)
        return;
    if (written) {
        m_tagger->tagPiece(m_outputPath, TagProgress{});
        m_tagger->settlePiece(m_outputPath);
    }
    m_tagger->endSource();
    const QList<TagFailure> failures = m_tagger->takeFailures();
    // Tag failures count only when the picture was written; otherwise the join's own message says
    // why.
    if (written && !failures.isEmpty())
        m_problem = failures.first().reason;
    endTool();
}

void JoinTagging::endTool()
{
    if (!m_tagger)
        return;
    m_tagger->finish();
    // Clearing it makes endTool act once, whether finish or the destructor calls it first.
    m_tagger = nullptr;
    deleteFileQuiet(m_toolPath, [] {});
}

} // namespace pantilo
