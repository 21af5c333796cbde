#pragma once

#include "engine/image/decode/rowsource.h"

#include <QImageIOHandler>

#include <memory>

namespace pantilo {

// The rows of a picture as it is shown, from a file stored turned or mirrored (its EXIF
// orientation, as the image reader reports it). The stored picture is decoded whole, once,
// by the stored file's own row source; rows are then gathered from it in the shown order,
// with the very pixels the image reader's turning gives.
class TurnedRowSource : public RowSource {
public:
    TurnedRowSource(std::unique_ptr<RowSource> stored,
                    QImageIOHandler::Transformations transformation);
    ~TurnedRowSource() override;

    QSize size() const override;
    QImage::Format format() const override;
    QByteArray iccProfile() const override;
    // The stored picture, held whole, besides what the stored file's source holds.
    qint64 heldBytes() const override;
    QSize dotsPerMeter() const override;
    bool rewind() override;
    bool readRows(uchar* const* rows, int count) override;

private:
    bool quarterTurned() const;
    template <typename Pixel> void gatherRows(uchar* const* rows, int count) const;

    std::unique_ptr<RowSource> m_stored;
    QImageIOHandler::Transformations m_transformation;
    QImage m_picture; // the stored picture, decoded
    int m_nextRow = 0;
};

} // namespace pantilo
