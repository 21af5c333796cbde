#pragma once

#include "engine/image/decode/rowsource.h"

#include <QString>

#include <memory>

struct jpeg_decompress_struct;

namespace pantilo {

// What libjpeg holds before the first row of a file of several scans (a progressive one):
// the coefficients of every block of every component, 64 of 16 bits each, counted with a
// block of margin each way. 0 for a file of one scan, which is decoded as it is read.
qint64 coefficientBufferBytes(const jpeg_decompress_struct& info);

// A JPEG file read a few scanlines at a time with libjpeg-turbo. Pixels equal those of the
// whole-picture decoder: 32-bit RGB for colour (CMYK converted as Adobe writes it), 8-bit
// gray for gray.
class JpegRowSource : public RowSource {
public:
    // Checks the file's shape and reads its header; rows come after rewind(). A missing file
    // raises 53; a truncated or malformed file, or one whose header the decoder refuses, 481.
    explicit JpegRowSource(const QString& path);
    ~JpegRowSource() override;
    JpegRowSource(const JpegRowSource&) = delete;
    JpegRowSource& operator=(const JpegRowSource&) = delete;

    // False for colour spaces left to the whole-picture path.
    bool streamable() const;
    // True for CMYK and YCCK files, whose rows the program turns into RGB itself.
    bool convertsInks() const;
    QSize size() const override;
    QImage::Format format() const override;
    QByteArray iccProfile() const override;
    qint64 heldBytes() const override;
    bool rewind() override;
    bool readRows(uchar* const* rows, int count) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The colour profile embedded in a JPEG file's APP2 markers; empty when it has none or
// the file cannot be read.
QByteArray jpegIccProfile(const QString& path);

} // namespace pantilo
