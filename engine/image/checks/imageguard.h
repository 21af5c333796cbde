#pragma once

#include "engine/platform/memory.h"

#include <QImage>
#include <QImageReader>
#include <QSize>

namespace pantilo {

// Keeps a picture whose decoding and cutting the machine cannot hold from being decoded at
// all: judged from the header, before a byte of pixels is allocated, so that the user gets
// "Out of memory" (7) instead of the system ending the program. One picture may take at
// most half of the memory available, so that the desktop keeps working beside it.
//
// A 64000 × 64000 JPEG decodes to 32-bit pixels, 16.4 GB; with 8 GB free it is refused.

// Bytes the decoded picture takes: rows padded to 32 bits, as the image class stores them.
// 0 for an empty or unknown size; a negative dimension counts as its absolute value (a BMP
// header gives a top-down picture a negative height); a format not known before decoding
// counts as 32 bits a pixel. Saturates instead of overflowing.
qint64 decodedPictureBytes(const QSize& size, QImage::Format format);

// What the cutter holds at its peak for a picture of that size and format in a grid of
// rows × columns, on each of its paths (0 for an unknown size):
// - whole: the decoded picture (twice while it is turned upright), then beside it the
//   largest cell converted to 32 bits (only a picture of another format than 32-bit
//   (A)RGB or 8-bit gray is converted) and its encoded bytes (a BMP piece is made in
//   memory);
// - streamed: two strips of the full width (one encoded, one decoded ahead), an encoder for
//   each cell of a row of cells, whatever the picture's height, and the rows of the full
//   width kept for the next row of overlapping pieces (rowsKept).
// Both add what the program itself needs beside the picture.
qint64 wholePicturePeakBytes(const QSize& size, QImage::Format format, int rows, int columns,
                             bool turned);
qint64 streamedPeakBytes(const QSize& size, QImage::Format format, int rows, int columns,
                         int rowsKept = 0);

// Rows of the picture in one strip of the streamed path.
inline constexpr int StripRows = 64;

// Memory counted beside the picture for the program itself: its code and the libraries'
// (Qt, the codecs), as a headless split measures it (18 MB; see bench/README.md).
inline constexpr qint64 ProgramOverheadBytes = 19LL * 1024 * 1024;

// Whether a path whose peak is that many bytes may run: at most half of what is available.
bool pictureFitsInMemory(qint64 peakBytes, qint64 availableBytes);

// The pixel format the reader's header promises, Format_Invalid when it promises none the
// image class knows: for some broken headers a handler hands back a value outside the enum.
QImage::Format headerFormat(QImageReader& reader);

// Raises OutOfMemory (7) when a path with that peak would not fit in the memory available
// now. A peak of 0 (an unknown size) passes: the decoder then decides.
void guardPeakBytes(qint64 peakBytes);
// The same for decoding a picture of that size and format whole (one picture, no cells).
// An unknown size passes.
void guardDecodedSize(const QSize& size, QImage::Format format);
// The same for the picture that the reader's header describes.
void guardDecodedSize(QImageReader& reader);

} // namespace pantilo
