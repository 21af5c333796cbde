#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pantilo {

// BMP pieces are 24-bit whatever the source: a palette, gray or 16-bit picture gives the
// same file as its 32-bit RGB form. An alpha channel is left out (the colours stay as they
// are, not blended).

// Writes the picture as a BMP file at path, replacing a file of that name. The
// file appears whole or not at all; failures raise RuntimeError (70, 76, 61, 75).
void writeBmp(const QImage& picture, const QString& path);

// The 54 bytes that open a BMP piece of that size and resolution.
QByteArray bmpHeader(QSize size, QSize dotsPerMeter);
// Bytes of one stored row: 24-bit pixels padded to four bytes.
qint64 bmpStride(int width);
// Stores width pixels of a row of 32-bit RGB (or ARGB) or 8-bit gray as blue, green, red.
void packBmpRow(const uchar* in, QImage::Format format, int width, uchar* out);

} // namespace pantilo
