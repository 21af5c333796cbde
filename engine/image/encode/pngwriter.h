#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pantilo {

// The colour description a PNG piece carries: the source's ICC profile, written as iCCP
// when it is made for the piece's pixels (RGB, or gray for gray), and the source's gAMA,
// cHRM and sRGB chunks, whole as the source file holds them.
struct PngColour {
    QByteArray iccProfile;
    QByteArray chunks;
};

// Writes the picture as a PNG file at path (lossless; an alpha channel is kept), replacing
// a file of that name. The file holds the pixels, their resolution and the colour given,
// nothing else: no text or colour space the picture object may carry. The file appears
// whole or not at all; failures raise RuntimeError as writeBmp does.
void writePng(const QImage& picture, const QString& path, const PngColour& colour = {});

// A PNG chunk: its length, type, data and checksum.
QByteArray pngChunk(const char* type, const QByteArray& data);

} // namespace pantilo
