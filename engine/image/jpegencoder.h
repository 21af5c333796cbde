#pragma once

#include <QByteArray>
#include <QImage>

namespace pantilo {

// Encodes a picture as baseline JPEG bytes with libjpeg-turbo, straight from the picture's
// rows where its pixel layout allows it (32-bit RGB, 24-bit RGB, 8-bit gray), after one
// conversion otherwise, with the standard Huffman tables. Quality is clamped to 0..100. Lack of
// memory raises std::bad_alloc; any other encoder failure raises JpegEncodeError.
QByteArray encodeJpegBytes(const QImage& picture, int quality);

class JpegEncodeError : public std::exception {
public:
    const char* what() const noexcept override { return "JPEG encoding failed"; }
};

} // namespace pantilo
