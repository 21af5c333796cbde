#pragma once

#include "engine/image/jpegerrors.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pantilo {

// Encodes a picture as baseline JPEG bytes with libjpeg-turbo, straight from the picture's
// rows where its pixel layout allows it (32-bit RGB, 24-bit RGB, 8-bit gray), after one
// conversion otherwise, with the standard Huffman tables. Quality is clamped to 0..100. The
// colour profile, when given and made for such pixels (RGB, or gray for gray), is embedded.
// Lack of memory raises std::bad_alloc; any other encoder failure raises JpegEncodeError.
QByteArray encodeJpegBytes(const QImage& picture, int quality, const QByteArray& iccProfile = {});

class JpegEncodeError : public std::exception {
public:
    const char* what() const noexcept override { return "JPEG encoding failed"; }
};

// The libjpeg colour space that reads rows of that layout as they are, or JCS_UNKNOWN.
J_COLOR_SPACE jpegInputSpace(QImage::Format format);

// Whether an ICC profile describes pixels of that kind (RGB, or gray).
bool profileFitsPixels(const QByteArray& profile, bool gray);

// Sets the compressor up as every piece is encoded (quality 0..100, standard tables) and
// starts it, embedding the profile when it fits. Errors leave through the compressor's
// error manager. The one setup for whole pictures and pieces written row by row, so that
// both give the same bytes.
void startCompressor(jpeg_compress_struct* info, QSize size, J_COLOR_SPACE space, int quality,
                     const QByteArray& profile);

} // namespace pantilo
