#pragma once

#include "engine/image/decode/rowsource.h"

#include <QString>

#include <memory>

namespace pantilo {

// An 8-bit RGB or gray PNG file, with an alpha channel or without transparency, read a row
// at a time (its header with libpng, its rows with PngRowReader, or when it is interlaced
// with PngDeinterlacer); the rows equal the whole-picture decoder's (32-bit RGB, 32-bit ARGB
// or 8-bit gray). Other PNG files (palette, 16-bit, a colour key) are left to the
// whole-picture path.
class PngRowSource : public RowSource {
public:
    // Null when the file is not such a PNG file. Its chunks are checked whole first (their
    // lengths, the checksums of the critical ones, the end chunk), so that a file cut
    // short or damaged in transit is refused before any piece is written: raises 481.
    static std::unique_ptr<PngRowSource> open(const QString& path);
    ~PngRowSource() override;
    PngRowSource(const PngRowSource&) = delete;
    PngRowSource& operator=(const PngRowSource&) = delete;

    QSize size() const override;
    QImage::Format format() const override;
    QByteArray iccProfile() const override;
    QSize dotsPerMeter() const override;
    bool rewind() override;
    bool readRows(uchar* const* rows, int count) override;

private:
    friend QByteArray pngIccProfile(const QString& path);
    explicit PngRowSource(const QString& path);
    // The file's header read, whatever its kind; null when libpng refuses it.
    static std::unique_ptr<PngRowSource> openHeader(const QString& path);
    bool streamable() const;
    struct State;
    std::unique_ptr<State> m_state;
};

// The colour profile of a PNG file's iCCP chunk; empty when it has none.
QByteArray pngIccProfile(const QString& path);

// A PNG file's other chunks that describe its colour (gAMA, cHRM, sRGB), each whole with
// its length and checksum, in the file's order; empty when it has none or is no PNG file.
QByteArray pngColourChunks(const QString& path);

} // namespace pantilo
