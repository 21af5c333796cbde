/*
 * Builds the whole picture from a RowSource. read allocates an image of the source's size and
 * format, gives the source a pointer to every scan line, and rewinds it. It then reads all rows in
 * one call and attaches the colour profile and resolution the source reports.
 */
#include "engine/image/decode/rowsdecoder.h"

#include <QColorSpace>

#include <new>
#include <vector>

namespace pantilo {

RowsDecoder::RowsDecoder(std::unique_ptr<RowSource> source) : m_source(std::move(source)) {}

QSize RowsDecoder::size() const
{
    return m_source->size();
}

QImage::Format RowsDecoder::format() const
{
    return m_source->format();
}

QImage RowsDecoder::read() const
{
    QImage picture(size(), format());
    // A null image means allocation failed; readOwn in the preview turns the bad_alloc into an
    // out-of-memory error.
    if (picture.isNull())
        throw std::bad_alloc();
    std::vector<uchar*> rows(size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        rows[size_t(y)] = picture.scanLine(y);
    if (!m_source->rewind() || !m_source->readRows(rows.data(), picture.height()))
        return QImage();
    if (const QByteArray profile = m_source->iccProfile(); !profile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(profile));
    if (const QSize dots = m_source->dotsPerMeter(); dots.isValid()) {
        picture.setDotsPerMeterX(dots.width());
        picture.setDotsPerMeterY(dots.height());
    }
    return picture;
}

} // namespace pantilo
