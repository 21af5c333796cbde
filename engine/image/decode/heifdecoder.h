#pragma once

#include "engine/image/decode/owndecoder.h"

#include <QString>

#include <memory>

struct heif_context;
struct heif_image_handle;

namespace pantilo {

// HEIC, HEIF and AVIF pictures through libheif: the primary picture, decoded whole to 8-bit
// RGB (RGBA when it has an alpha channel) with its colour profile, turned and mirrored as the
// file's own transformations say (a phone's photo comes out as it is shown; an EXIF
// orientation inside is a copy of those and is never applied again).
class HeifDecoder : public OwnDecoder {
public:
    // The decoder of the file's primary picture; null when libheif cannot read its header.
    static std::unique_ptr<OwnDecoder> open(const QString& path);
    ~HeifDecoder() override;

    QSize size() const override;
    QImage::Format format() const override;
    QImage read() const override;

private:
    HeifDecoder(heif_context* context, heif_image_handle* handle);

    heif_context* m_context;
    heif_image_handle* m_handle;
};

} // namespace pantilo
