#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace pantilo {

// A decoder of the program's own for files whose pixels the image reader gets wrong or
// that it refuses (see BmpDecoder and KeyedPngDecoder): the picture whole, as stored.
class OwnDecoder {
public:
    virtual ~OwnDecoder() = default;
    virtual QSize size() const = 0;
    // The format read() gives, known before decoding so that the size guard can judge it.
    virtual QImage::Format format() const = 0;
    // The picture as stored (no turning); null when its data is malformed. Lack of memory
    // raises std::bad_alloc.
    virtual QImage read() const = 0;
};

// The program's own decoder for the file; null when the image reader decodes it right.
std::unique_ptr<OwnDecoder> openOwnDecoder(const QString& path);

} // namespace pantilo
