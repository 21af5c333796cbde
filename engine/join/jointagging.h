#pragma once

#include "engine/image/encode/pieceformat.h"
#include "engine/tool/piecetagger.h"

#include <QString>

namespace pantilo {

// The source's tags copied into a joined picture with the tagger the split's pieces are tagged
// with, so that the picture gets them the way a piece does: the same tag copy, with its
// corrections (no thumbnail, no size of another picture, the picture's own orientation). The
// picture is written under a hidden working name, tagged there and only then given its name,
// so that it is never seen under its name without its tags.
//
//   JoinTagging tagging(&tagger, source, out, PieceFormat::Jpeg); // places the tool
//   write the picture at tagging.writingPath();
//   tagging.finish(written); // tags and names it, or removes it
//   tagging.problem();       // why the tags were not copied
class JoinTagging {
public:
    // No tagger: no tags are copied (and none are missed). The tool is placed at toolPath()
    // when the source exists and the format carries tags.
    JoinTagging(PieceTagger* tagger, const QString& sourcePath, const QString& outputPath,
                PieceFormat format);
    ~JoinTagging();
    JoinTagging(const JoinTagging&) = delete;
    JoinTagging& operator=(const JoinTagging&) = delete;

    // Where the picture is to be written.
    const QString& writingPath() const { return m_writingPath; }
    // The picture was written at writingPath (or not): it gets the tags and its name. Once.
    void finish(bool written);
    // Why the tags were not copied ("the source /in/a.jpg is missing"); empty when they were,
    // or when none were to be.
    const QString& problem() const { return m_problem; }

private:
    void placeTool();
    void endTool();

    PieceTagger* m_tagger = nullptr; // set while the tool runs
    QString m_outputPath;
    QString m_writingPath;
    QString m_toolPath;
    QString m_problem;
};

} // namespace pantilo
