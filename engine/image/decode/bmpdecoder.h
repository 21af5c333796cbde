#pragma once

#include "engine/image/decode/owndecoder.h"
#include "engine/image/decode/rowsource.h"

namespace pantilo {

// The BMP files whose pixels the program decodes itself, because the image reader gets
// them wrong or refuses them:
// - run-length compressed (RLE8, RLE4): pixels the runs skip (delta, end of line, end of
//   bitmap) take palette entry 0, as other decoders give them, instead of whatever memory
//   held;
// - 16 bits a pixel, and bit fields narrower or wider than 8 bits: each channel is scaled
//   to 8 bits by repeating its bits, as ImageMagick does, so that white stays 255;
// - the 52- and 56-byte headers (with bit masks, the second with an alpha mask);
// - uncompressed files whose last row lacks its padding (the image reader leaves that row
//   to whatever memory held), of 32 bits whose long header names an alpha channel (all 0
//   is taken as opaque), and of indices some of which lie past the palette (they take its
//   last entry, as in run-length files).
// Pixels come as 32-bit RGB, or 32-bit ARGB when an alpha mask is given. Every size and
// offset is checked against the file; a file that breaks them decodes to a null image.
class BmpDecoder : public OwnDecoder {
public:
    // Null for any file the image reader decodes right (or that is no BMP file).
    static std::unique_ptr<BmpDecoder> open(const QString& path);
    // The rows of the file a band at a time, read from the mapped file (run-length ones
    // through RunLengthRowSource); null for a file the whole-picture decoders judge: one
    // too short for its rows, without its palette, or of a header this decoder does not read.
    static std::unique_ptr<RowSource> openRows(const QString& path);
    ~BmpDecoder() override;
    BmpDecoder(const BmpDecoder&) = delete;
    BmpDecoder& operator=(const BmpDecoder&) = delete;

    QSize size() const override;
    QImage::Format format() const override;
    // Rows stored bottom-up come top-down, as in every picture.
    QImage read() const override;

private:
    explicit BmpDecoder(const QString& path);
    QImage decode() const;
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
