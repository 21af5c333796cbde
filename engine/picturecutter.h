#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace pantilo {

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

    // Decodes the file (pixels as stored, no automatic rotation, no allocation limit) and
    // makes it the picture. A missing file raises 53, one that cannot be decoded 481; the
    // previous picture then stays.
    void loadPicture(const QString& path);
    void setPicture(const QImage& picture) { m_picture = picture; }
    const QImage& picture() const { return m_picture; }

    // The rectangle of cell index within a picture of the given size; raises 380 for an
    // index outside the grid or a cell of zero size, overflow (6) above 32767.
    QRect cellRect(int index, const QSize& pictureSize) const;
    QImage cell(int index) const;

private:
    qint16 m_rows = 1;
    qint16 m_columns = 1;
    QImage m_picture;
};

// Decodes an image file as the cutter does; raises 53 or 481.
QImage decodePicture(const QString& path);

} // namespace pantilo
