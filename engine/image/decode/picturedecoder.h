#pragma once

#include "engine/image/decode/rowsource.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace pantilo {

// A missing file raises 53; a folder, a named pipe or a device is no picture (481), and
// reading a pipe could wait forever. A file whose data cannot hold the size its header
// declares is refused before anything large is allocated.
void checkPictureFile(const QString& path);

// The rows of a file that can be streamed (a JPEG file; an 8-bit RGB or gray PNG file,
// opaque or with alpha, interlaced or not; a TIFF file of 8-bit gray, RGB or CMYK) as the
// image reader shows it: one stored turned is held whole and its rows given as shown. Null
// for any other file. A decoder that gives up because the work in hand is to stop now
// raises DecodingStopped.
std::unique_ptr<RowSource> openRowSource(const QString& path);

// Decodes an image file whole (its orientation applied, no allocation limit), after the size
// guard has judged its peak for a grid of rows × columns; raises 53, 481 or 7.
QImage decodePicture(const QString& path, int rows, int columns);

// Decodes an image file as the cutter does (its orientation applied); raises 53, 481 or 7.
QImage decodePicture(const QString& path);

// The size of the file's picture as shown (its orientation applied), from its header alone;
// invalid when the header tells none or the file's decoder refuses it.
QSize shownPictureSize(const QString& path);

// The colour profile embedded in an image file (JPEG APP2, PNG iCCP, TIFF or WebP as the
// decoder reads them); empty when it has none. The decoded picture serves the formats
// whose profile only the decoder reads.
QByteArray sourceIccProfile(const QString& path, const QImage& decoded);

} // namespace pantilo
