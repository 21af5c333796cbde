#pragma once

#include "engine/image/decode/owndecoder.h"

namespace pantilo {

// A 16-bit RGB or gray PNG file whose tRNS chunk names a colour key, which the image
// reader decodes squeezed and striped. Decoded here with libpng into 16-bit RGBA: the
// key's pixels transparent (their colour kept), every other pixel opaque, no gamma applied.
class KeyedPngDecoder : public OwnDecoder {
public:
    // Null for any other file.
    static std::unique_ptr<KeyedPngDecoder> open(const QString& path);
    ~KeyedPngDecoder() override;
    KeyedPngDecoder(const KeyedPngDecoder&) = delete;
    KeyedPngDecoder& operator=(const KeyedPngDecoder&) = delete;

    QSize size() const override;
    QImage::Format format() const override;
    QImage read() const override;

private:
    KeyedPngDecoder();
    struct Reading;
    QByteArray m_path; // encoded for the C library
    QSize m_size;
};

} // namespace pantilo
