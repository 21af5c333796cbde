#pragma once

#include "engine/image/decode/rowsource.h"

#include <QImage>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace pantilo {

class MappedFile;

// Where the runs of an RLE8 or RLE4 BMP's rows begin, found in one pass over its codes
// without a pixel, so that any row can be read on its own. Rows are stored from the bottom
// up (row 0 is the picture's last); a row the codes never reach, or leave early, takes palette
// entry 0, as do pixels a delta skips; pixels past the right edge or above the top are
// dropped, and data that ends early ends the picture as an end-of-bitmap code would.
class RunLengthRows {
public:
    RunLengthRows(const uchar* data, qint64 size, qint64 dataOffset, qint64 width, qint64 height,
                  bool fourBits);

    // Stored row y in the palette's colours (the palette names every index, 16 or 256).
    void readRow(qint64 y, const std::vector<QRgb>& palette, QRgb* row) const;

private:
    struct RowStart {
        qint64 row;
        qint64 at; // the first code of the row's runs
        qint64 x;  // where they begin (a delta may enter a row at any column)
    };
    const uchar* m_data;
    qint64 m_size;
    qint64 m_width;
    bool m_fourBits;
    std::vector<RowStart> m_starts; // by row, rising; at most one a row
};

// The rows of a run-length BMP from the top down, a band at a time, so that memory holds a
// band, not the picture. Keeps its own mapping of the file.
class RunLengthRowSource : public RowSource {
public:
    RunLengthRowSource(std::unique_ptr<MappedFile> file, qint64 dataOffset, QSize size,
                       bool fourBits, std::vector<QRgb> palette);
    ~RunLengthRowSource() override;

    QSize size() const override { return m_size; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QByteArray iccProfile() const override { return {}; }
    qint64 heldBytes() const override;
    bool rewind() override;
    bool readRows(uchar* const* rows, int count) override;

private:
    std::unique_ptr<MappedFile> m_file;
    QSize m_size;
    std::vector<QRgb> m_palette;
    RunLengthRows m_rows;
    int m_next = 0; // the next row from the top
};

} // namespace pantilo
