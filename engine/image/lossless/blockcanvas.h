#pragma once

#include "engine/image/lossless/blockpiece.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace pantilo {

// The blocks of a whole JPEG picture held in memory, put together from the blocks of other
// files (lossless pieces of one picture) and written as one file from them: nothing is
// decoded or encoded again, so the picture decodes to the very pixels of its parts.
//
//   BlockCanvas canvas(first.blocks(), storedSize); // the kind of blocks of the first part
//   canvas.place(part.blocks(), QRect(0, 0, 1024, 768), QPoint(1024, 0));
//   canvas.write(path, orientation, iccProfile);
class BlockCanvas {
public:
    // Blocks for a stored picture of that size, of the colour space, sampling, quantisation
    // tables, restart interval and coding of like's file (baseline, progressive or
    // arithmetic). Raises out of memory (7) when they cannot be had.
    BlockCanvas(const SourceBlocks& like, const QSize& storedSize);
    ~BlockCanvas();
    BlockCanvas(const BlockCanvas&) = delete;
    BlockCanvas& operator=(const BlockCanvas&) = delete;

    // Copies the blocks of the part's stored rectangle from (its top left on block lines,
    // its right and bottom on block lines or at the part's edge, as at) to at in the canvas.
    // The part must share the canvas's sampling; raises 380 for a rectangle off the lines.
    void place(const SourceBlocks& part, const QRect& from, const QPoint& at);
    // Writes the canvas as a JPEG file at path with the EXIF orientation (none for 1) and the
    // colour profile, whole or not at all; raises what writing a JPEG piece raises.
    void write(const QString& path, int orientation, const QByteArray& iccProfile);

    // Bytes the canvas holds for a stored picture of that size with like's sampling.
    static qint64 bytesFor(const SourceBlocks& like, const QSize& storedSize);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
