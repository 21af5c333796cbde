#include "engine/image/picturecutter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/bmpwriter.h"
#include "engine/image/imageguard.h"
#include "engine/image/jpegshape.h"
#include "engine/image/jpegwriter.h"
#include "engine/image/pngwriter.h"
#include "engine/platform/pathroutines.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>

#include <new>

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

namespace {

// A cell that shares the source's pixels; the source stays alive as long as the cell.
// Carries what QImage::copy would carry besides the pixels.
QImage sharedCell(const QImage& source, const QRect& rect)
{
    if (source.depth() < 8) { // cells of 1-bit pictures don't start on a byte
        QImage cell = source.copy(rect);
        if (cell.isNull())
            throw RuntimeError(OutOfMemory);
        return cell;
    }
    const uchar* first =
        source.constScanLine(rect.y()) + qsizetype(rect.x()) * (source.depth() / 8);
    auto* keeper = new QImage(source);
    QImage cell(
        first, rect.width(), rect.height(), source.bytesPerLine(), source.format(),
        [](void* held) { delete static_cast<QImage*>(held); }, keeper);
    if (cell.isNull()) {
        delete keeper;
        throw RuntimeError(OutOfMemory);
    }
    cell.setColorTable(source.colorTable());
    cell.setDotsPerMeterX(source.dotsPerMeterX());
    cell.setDotsPerMeterY(source.dotsPerMeterY());
    cell.setColorSpace(source.colorSpace());
    for (const QString& key : source.textKeys())
        cell.setText(key, source.text(key));
    return cell;
}

} // namespace

void PictureCutter::loadPicture(const QString& path)
{
    // Only a regular file is opened here: a named pipe could keep the reader waiting forever.
    if (QFileInfo(path).isFile() && hasJpegSignature(path)) {
        auto stream = std::make_unique<JpegBandDecoder>(path);
        if (stream->streamable()) {
            // A band holds one row of cells across the whole width.
            guardDecodedSize(QSize(stream->size().width(), stream->size().height() / m_rows),
                             stream->format());
            m_stream = std::move(stream);
            m_picture = QImage();
            return;
        }
    }
    m_picture = decodePicture(path);
    m_stream.reset();
}

void PictureCutter::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_stream.reset();
}

QSize PictureCutter::pictureSize() const
{
    return m_stream ? m_stream->size() : m_picture.size();
}

QRect PictureCutter::cellRect(int index, const QSize& pictureSize) const
{
    if (index > 32767 || index < -32768)
        throw RuntimeError(Overflow);
    const int cellCount = int(m_rows) * int(m_columns);
    if (index < 0 || index >= cellCount)
        throw RuntimeError(InvalidPropertyValue);
    const int cellWidth = pictureSize.width() / m_columns;
    const int cellHeight = pictureSize.height() / m_rows;
    if (cellWidth < 1 || cellHeight < 1)
        throw RuntimeError(InvalidPropertyValue);
    const int row = index / m_columns;
    const int column = index % m_columns;
    return QRect(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
}

QImage PictureCutter::cell(int index)
{
    if (m_stream) {
        const QRect rect = cellRect(index, m_stream->size());
        const QImage band = m_stream->band(rect.y(), rect.height());
        return sharedCell(band, QRect(rect.x(), 0, rect.width(), rect.height()));
    }
    if (m_picture.isNull())
        throw RuntimeError(InvalidPropertyValue);
    return sharedCell(m_picture, cellRect(index, m_picture.size()));
}

QImage decodePicture(const QString& path)
{
    if (!pathExists(path))
        throw RuntimeError(FileNotFound);
    // A folder, a named pipe or a device is no picture; reading a pipe could wait forever.
    if (!QFileInfo(path).isFile())
        throw RuntimeError(InvalidPicture);
    QImageReader::setAllocationLimit(0);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    guardDecodedSize(reader);
    QImage picture;
    try {
        picture = reader.read();
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
    if (picture.isNull())
        throw RuntimeError(reader.error() == QImageReader::FileNotFoundError ? FileNotFound
                                                                             : InvalidPicture);
    return picture;
}

void PictureCutter::writeCell(int index, const QString& path, PieceFormat format, quint8 quality)
{
    switch (format) {
    case PieceFormat::Bmp:
        writeBmp(cell(index), path);
        break;
    case PieceFormat::Jpeg:
        savePictureAsJpeg(cell(index), path, quality);
        break;
    case PieceFormat::Png:
        writePng(cell(index), path);
        break;
    }
}

} // namespace pantilo
