#pragma once

#include "engine/image/jpegerrors.h"

#include <QString>

#include <functional>

namespace pantilo {

// Runs a compressor that writes the JPEG file at path through destination: compress sets it
// as the compressor's destination, runs the compressor and returns false when the compressor
// gave up (setting outOfMemory when it ran out of memory). The file appears whole under path
// or not at all; failures raise what writing a JPEG piece raises (error 5 "Cannot save the
// image. GDI+ Error:<status>", or the write's own error).
using BlockCompression = std::function<bool(jpeg_destination_mgr* destination, bool* outOfMemory)>;
void writeCompressedFile(const QString& path, const BlockCompression& compress);

// The EXIF segment of a file that keeps its source's stored blocks and so its orientation: a
// big-endian TIFF header and one directory with the Orientation tag alone. The tag copy
// leaves out the source's Orientation, so the file keeps this one.
struct OrientationSegment {
    JOCTET bytes[32] = {'E',  'x',  'i', 'f', 0, 0,                   // identifier
                        'M',  'M',  0,   42,  0, 0, 0, 8,             // TIFF header
                        0,    1,                                      // one entry: Orientation,
                        0x01, 0x12, 0,   3,   0, 0, 0, 1, 0, 1, 0, 0, // a SHORT
                        0,    0,    0,   0};                          // no next directory
    explicit OrientationSegment(int orientation) { bytes[25] = JOCTET(orientation); }
};

} // namespace pantilo
