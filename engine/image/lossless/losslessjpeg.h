#pragma once

#include "engine/image/lossless/blockgrid.h"
#include "engine/image/lossless/blockpiece.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace pantilo {

// The colour space a JPEG file's components are stored in.
enum class JpegColours { Gray, YCbCr, Rgb, Cmyk, Ycck, Other };

// What a JPEG file's header tells about cutting it losslessly.
struct LosslessJpegProbe {
    BlockLayout layout; // stored size, block size, EXIF orientation
    JpegColours colours = JpegColours::Other;
    QVector<QSize> sampling;     // each component's sampling factors (2 × 2: 4:2:0 luma)
    qint64 coefficientBytes = 0; // what the blocks of every component take once read
    bool progressive = false;
    bool arithmetic = false;
};

// Cuts a JPEG file into pieces from its compressed blocks, with no decoding and no encoding:
// the pieces hold the very pixels of the source. The file is read once, whole, into its
// blocks (64 coefficients of 2 bytes each); every piece is then written from them.
//
//   LosslessJpeg source(path);                       // header only
//   const BlockGrid grid(pieceGrid, source.probe().layout);   // 380 when too fine
//   source.cut(grid, [&](qint64 index) { return workingPathOf(index); });
//
// Pieces keep the stored picture's orientation (see BlockGrid), so their tags must keep the
// source's Orientation.
class LosslessJpeg {
public:
    // Reads the file's header. A missing file raises 53; a file that is no complete JPEG
    // file (truncated, malformed, too short for its size), or whose header the decoder
    // refuses, 481; a path that may not be read 70 or 75.
    explicit LosslessJpeg(const QString& path);
    ~LosslessJpeg();
    LosslessJpeg(const LosslessJpeg&) = delete;
    LosslessJpeg& operator=(const LosslessJpeg&) = delete;

    const LosslessJpegProbe& probe() const;
    // The decompressor with the header read, and the blocks once readBlocks has read them.
    const SourceBlocks& blocks() const;
    // The most memory a cut holds, whatever the grid: the source's blocks, one piece's
    // compressor and what the program itself needs.
    qint64 peakBytes() const;
    // Raises out of memory (7), with a message that the picture can be cut without the
    // lossless option, when the cut would not fit in the memory available now.
    void guardMemory() const;

    // Reads every block of the file (once; later calls return at once), after guardMemory.
    // Raises 481 for a file the decoder gives up on (also one that changed since the header
    // was read), 7 when memory runs out, DecodingStopped when the work in hand is to stop now.
    void readBlocks();
    // Writes the piece at path (see writeBlockPiece), reading the blocks first if needed.
    void writePiece(const LosslessPiece& piece, const QString& path);
    // Writes every piece of the grid in order at the path pathFor gives for its index,
    // looking at the stop request before each piece: raises DecodingStopped when the work
    // in hand is to stop now, leaving the pieces already written.
    void cut(const BlockGrid& grid, const std::function<QString(qint64 index)>& pathFor);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Raises out of memory (7), with the message that names the lossless option, when a cut
// whose peak is that many bytes does not fit in what is available (see pictureFitsInMemory).
void guardLosslessPeak(qint64 peakBytes, qint64 availableBytes);

} // namespace pantilo
