#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace pantilo {

// Decodes a JPEG file a band of rows at a time, so that memory holds one band rather than
// the whole picture. Pixels equal those of the whole-picture decoder: 32-bit RGB for colour
// (CMYK converted as Adobe writes it), 8-bit gray for gray.
//
// Rows are decoded forward; a band above the rows already decoded restarts the decoder.
// Once a band has been handed out, the band below it (of the same height) is decoded on a
// second thread while the caller works on the first; asking for it then waits for that
// thread. A failure there is held back until that band is asked for, so errors surface
// where they would without it. Destroying the decoder stops and joins the thread.
class JpegBandDecoder {
public:
    // Checks the file's shape and reads its header. A missing file raises 53; a truncated
    // or malformed file, or one whose header the decoder refuses, 481.
    explicit JpegBandDecoder(const QString& path);
    ~JpegBandDecoder();
    JpegBandDecoder(const JpegBandDecoder&) = delete;
    JpegBandDecoder& operator=(const JpegBandDecoder&) = delete;

    // False for colour spaces this decoder leaves to the whole-picture path.
    bool streamable() const;
    QSize size() const;
    QImage::Format format() const;

    // Rows top to top + height − 1 of the picture. The band shares its memory with the
    // cells cut from it; it is overwritten only when nobody else holds it. A decoder
    // failure raises 481 and leaves the decoder failed: every later band raises too.
    // Memory holds at most two bands: this one and the one decoded ahead.
    QImage band(int top, int height);
    bool failed() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
