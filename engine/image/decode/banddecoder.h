#pragma once

#include "engine/image/decode/rowsource.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace pantilo {

// Decodes a picture a band of rows at a time from a row source, so that memory holds a
// band rather than the whole picture.
//
// Rows are decoded forward; a band above the rows already decoded rewinds the source.
// Once a band has been handed out, the band below it (of the height given) is decoded on a
// second thread while the caller works on the first; asking for it then waits for that
// thread. A failure there is held back until that band is asked for, so errors surface
// where they would without it. Destroying the decoder stops and joins the thread.
class BandDecoder {
public:
    // Takes a source rewound to its first row.
    explicit BandDecoder(std::unique_ptr<RowSource> source);
    ~BandDecoder();
    BandDecoder(const BandDecoder&) = delete;
    BandDecoder& operator=(const BandDecoder&) = delete;

    QSize size() const;
    QImage::Format format() const;
    QByteArray iccProfile() const;
    // The resolution the bands carry: the file's, or the image class's default.
    QSize dotsPerMeter() const;

    // Rows top to top + height − 1 of the picture. The band shares its memory with the
    // cells cut from it; it is overwritten only when nobody else holds it. A decoder
    // failure raises 481 and leaves the decoder failed: every later band raises too.
    // Memory holds at most two bands: this one and the one decoded ahead. The band ahead is
    // nextHeight rows high (-1: as high as this one; 0: none is decoded ahead).
    QImage band(int top, int height, int nextHeight = -1);
    bool failed() const;
    // Keeps a copy of the last rows handed out, so that a band that begins up to that many
    // rows above the rows decoded so far (the next row of overlapping pieces) is taken from
    // them instead of decoding the picture again from its top. Ask for no band ahead
    // (nextHeight 0) before going back up.
    void setRowsKept(int rows);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
