#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pantilo {

// A picture file read forward, a few rows at a time, so that memory never holds it whole.
// Rows come in the layout of the whole-picture decoder's image (32-bit RGB or 8-bit gray),
// with the same pixels.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QSize size() const = 0;
    virtual QImage::Format format() const = 0;
    // The colour profile embedded in the file; empty when it has none.
    virtual QByteArray iccProfile() const = 0;
    // Memory the source itself holds while rows are read, beyond a few rows: a progressive
    // JPEG's coefficients, for instance.
    virtual qint64 heldBytes() const { return 0; }
    // The resolution the whole-picture decoder gives the image; invalid for its default.
    virtual QSize dotsPerMeter() const { return {}; }
    // Goes back to the first row (the first time: starts decoding, which for a progressive
    // JPEG file reads it whole). False when the file cannot be decoded from its start.
    virtual bool rewind() = 0;
    // Reads the next count rows into the given rows (each holding a row of format()).
    // False when the data breaks off or cannot be decoded; the source must then be rewound.
    virtual bool readRows(uchar* const* rows, int count) = 0;
};

} // namespace pantilo
