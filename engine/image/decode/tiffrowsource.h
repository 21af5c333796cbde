#pragma once

#include "engine/image/decode/rowsource.h"

#include <QString>

#include <memory>

namespace pantilo {

// The first picture of a TIFF file read with libtiff a scanline (of a strip) or a row of
// tiles at a time, whatever its compression. Streamed are 8-bit pictures stored with their
// samples together: gray (black at zero), RGB, and CMYK, which is turned into RGB as the
// whole-picture decoder does (each colour scaled by what the black leaves). Rows equal the
// whole-picture decoder's: 8-bit gray, or 32-bit RGB.
class TiffRowSource : public RowSource {
public:
    // Null when the file is no TIFF file or one of another kind (alpha, palette, 1 or 16
    // bits, YCbCr, samples stored in planes), which the whole-picture path decodes. A TIFF
    // file whose header libtiff refuses raises 481; a path that is no regular file, 53 or 481
    // as the other sources do.
    static std::unique_ptr<TiffRowSource> open(const QString& path);
    ~TiffRowSource() override;
    TiffRowSource(const TiffRowSource&) = delete;
    TiffRowSource& operator=(const TiffRowSource&) = delete;

    // True for CMYK files, whose rows the program turns into RGB itself.
    bool convertsInks() const;
    QSize size() const override;
    QImage::Format format() const override;
    QByteArray iccProfile() const override;
    qint64 heldBytes() const override;
    QSize dotsPerMeter() const override;
    bool rewind() override;
    bool readRows(uchar* const* rows, int count) override;

private:
    TiffRowSource();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
