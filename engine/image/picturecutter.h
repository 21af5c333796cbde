#pragma once

#include "engine/image/jpegbanddecoder.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace pantilo {

// What a piece file is written as: BMP (24-bit), JPEG at a quality, or PNG (lossless,
// transparency kept).
enum class PieceFormat { Bmp, Jpeg, Png };

// Decodes a picture and hands out the cells of a rows × columns grid.
//
// Cells are floor(width ÷ columns) × floor(height ÷ rows) pixels and are numbered row by
// row from the top left; pixels beyond the last whole cell are left out. A 1000 × 500
// picture in 2 rows and 3 columns gives six 333 × 250 cells, cell 4 at (333, 250).
class PictureCutter {
public:
    // A count below 1 raises invalid property value (380) and keeps the old count.
    void setRows(qint16 rows);
    void setColumns(qint16 columns);
    qint16 rows() const { return m_rows; }
    qint16 columns() const { return m_columns; }

    // Makes the file the picture (pixels as stored, no automatic rotation, no allocation
    // limit). A JPEG file is checked whole here (a truncated or malformed one raises 481)
    // and then decoded a band of cell rows at a time as cells are asked for, so memory
    // holds one band (and the next one, decoded ahead on a second thread while the cells
    // of this one are written); other files are decoded whole. A missing file raises 53, one that
    // cannot be decoded 481; the previous picture then stays.
    void loadPicture(const QString& path);
    void setPicture(const QImage& picture);
    // The whole picture; null while a JPEG file is streamed.
    const QImage& picture() const { return m_picture; }
    QSize pictureSize() const;

    // The rectangle of cell index within a picture of the given size; raises 380 for an
    // index outside the grid or a cell of zero size, overflow (6) above 32767.
    QRect cellRect(int index, const QSize& pictureSize) const;
    // Cell index of the picture; it shares the pixels of the picture (or band) it was cut
    // from. A streamed file that fails to decode further raises 481 from then on.
    QImage cell(int index);
    // Writes cell index as a piece file at path, replacing a file of that name; the file
    // appears whole or not at all. Raises what cell() raises, and what the format's writer
    // raises (writeBmp, savePictureAsJpeg with the quality, writePng).
    void writeCell(int index, const QString& path, PieceFormat format, quint8 quality);
    // True once a streamed picture failed after its check: its later cells cannot come.
    bool pictureFailed() const { return m_stream && m_stream->failed(); }

private:
    qint16 m_rows = 1;
    qint16 m_columns = 1;
    QImage m_picture;
    std::unique_ptr<JpegBandDecoder> m_stream;
};

// Decodes an image file as the cutter does; raises 53 or 481.
QImage decodePicture(const QString& path);

} // namespace pantilo
