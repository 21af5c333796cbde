#pragma once

#include "engine/image/decode/owndecoder.h"
#include "engine/image/decode/rowsource.h"

#include <memory>

namespace pantilo {

// The whole picture read from a row source, for files whose pixels the program converts
// itself (CMYK) where the image reader would give other levels: the whole-picture path
// (preview, slides, posters) then shows the very pixels of the streamed pieces.
class RowsDecoder : public OwnDecoder {
public:
    explicit RowsDecoder(std::unique_ptr<RowSource> source);
    QSize size() const override;
    QImage::Format format() const override;
    QImage read() const override;

private:
    std::unique_ptr<RowSource> m_source;
};

} // namespace pantilo
