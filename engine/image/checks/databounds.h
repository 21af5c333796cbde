#pragma once

#include <QString>

namespace pantilo {

// Raises invalid picture (481) when the file's compressed data is too short for the size
// its header declares, judged before anything large is allocated: a 1.4 KB JPEG cannot
// hold 64250 × 64250 pixels, however it was made. The file is mapped and its headers and
// lengths read, no pixel is decoded; the pages are let go as the walk passes them. Bounds
// exist for Huffman-coded JPEG (which must also reach its end-of-image marker), PNG, the first
// image of a GIF, uncompressed BMP and TIFF of uncompressed, deflate, LZW, PackBits or JPEG
// strips or tiles (whose tiles must also fit the picture); each format's bound is its row of
// the input formats' table (see formatbounds.h). Other files, and a path that is no regular
// file, pass: the size guard and the decoder decide. A file cut short while it is read is
// refused too.
void checkDataSuffices(const QString& path);

} // namespace pantilo
