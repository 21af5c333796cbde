/*
 * Keeps a decoded picture and a rows × columns grid, and cuts one cell out of the picture on
 * request. cellRect computes a cell's rectangle from the index and the picture size alone, and
 * cell copies that rectangle out of the stored picture. decodePicture reads a file with Qt's
 * reader and turns its failures into runtime errors.
 */
#include "picturecutter.h"

#include "pathroutines.h"
#include "runtimeerror.h"

#include <QImageReader>

namespace pantilo {

void PictureCutter::setRows(qint16 rows)
{
    if (rows < 1)
        throw RuntimeError(InvalidPropertyValue);
    m_rows = rows;
}

void PictureCutter::setColumns(qint16 columns)
{
    if (columns < 1)
        throw RuntimeError(InvalidPropertyValue);
    m_columns = columns;
}

void PictureCutter::loadPicture(const QString& path) { m_picture = decodePicture(path); }

QRect PictureCutter::cellRect(int index, const QSize& pictureSize) const
{
    // The 16-bit range is checked first, so an index that does not fit a short raises overflow,
    // not invalid property value.
    if (index > 32767 || index < -32768)
        throw RuntimeError(Overflow);
    const int cellCount = int(m_rows) * int(m_columns);
    if (index < 0 || index >= cellCount)
        throw RuntimeError(InvalidPropertyValue);
    // Integer division drops the remainder: a width of 1000 over 3 columns gives 333-pixel cells,
    // and the last pixel column is left out.
    const int cellWidth = pictureSize.width() / m_columns;
    const int cellHeight = pictureSize.height() / m_rows;
    if (cellWidth < 1 || cellHeight < 1)
        throw RuntimeError(InvalidPropertyValue);
    // With 3 columns, index 4 falls in row 1, column 1, so the cell starts at (333, 250) for 333 ×
    // 250 cells.
    const int row = index / m_columns;
    const int column = index % m_columns;
    return QRect(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
}

QImage PictureCutter::cell(int index) const
{
    if (m_picture.isNull())
        throw RuntimeError(InvalidPropertyValue);
    QImage cell = m_picture.copy(cellRect(index, m_picture.size()));
    // The rectangle lies inside the picture, so a null copy is treated as an allocation failure.
    if (cell.isNull())
        throw RuntimeError(OutOfMemory);
    return cell;
}

QImage decodePicture(const QString& path)
{
    if (!PathExists(path))
        throw RuntimeError(FileNotFound);
    // Lifts Qt's process-wide allocation limit so that very large pictures still decode.
    QImageReader::setAllocationLimit(0);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw RuntimeError(reader.error() == QImageReader::FileNotFoundError ? FileNotFound
                                                                             : InvalidPicture);
    return picture;
}

} // namespace pantilo
