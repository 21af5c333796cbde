#pragma once

#include "engine/image/decode/owndecoder.h"

#include <QList>

namespace pantilo {

// A PNG file whose tRNS chunk names a colour key where the image reader gets it wrong. A
// 16-bit RGB or gray one, which the image reader decodes squeezed and striped, is decoded
// here with libpng into 16-bit RGBA; a gray one of 8 bits or fewer, whose key the image
// reader turns black, into 8-bit indices of its gray levels. The key's pixels are
// transparent (their colour kept), every other pixel opaque, no gamma applied.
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
    QImage::Format m_format = QImage::Format_RGBA64;
    QList<QRgb> m_colourTable; // of an 8-bit or narrower gray file
};

} // namespace pantilo
