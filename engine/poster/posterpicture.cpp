/*
 * State holds the picture either as a whole decoded image or as a BandDecoder that reads the file
 * from the top in bands of BandRows rows. The constructor chooses by whether openRowSource yields
 * a source. For a streamed file, reduceStreamed walks the stream once for the overview unless the
 * file is JPEG. Each readSheetRow then decodes the rows one row of sheets spans, copying the first
 * part's lines into firstPart and the other parts' lines into an unlinked temporary file at
 * precomputed offsets. sheetPixels returns the first part from memory and reads the others back
 * with pread. Calls go reduced, then readSheetRow and sheetPixels row by row from the top.
 */
#include "engine/poster/posterpicture.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/banddecoder.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/previewdecoder.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pantilo {

namespace {

// Rows decoded at a time while a row of sheets is read.
constexpr int BandRows = 128;

// Bytes per pixel from the format's depth; Format_RGB32 gives 32 / 8 = 4.
int pixelBytes(QImage::Format format)
{
    return QImage(1, 1, format).depth() / 8;
}

} // namespace

struct PosterPicture::State {
    QString path;
    std::unique_ptr<BandDecoder> stream; // a file read from the top; null when held whole
    QImage whole;                        // a file decoded whole
    QByteArray iccProfile;
    QSize size;

    std::vector<QRect> parts; // of the row of sheets read last
    QImage firstPart;         // its first part's pixels
    QTemporaryFile waiting;   // the other parts' pixels, one after the other
    // Where each part's lines start in waiting, by part index; the first part's bytes are counted
    // in, though that part stays in memory.
    std::vector<qint64> offsets;

    // Lines are packed without padding: a part 1000 pixels wide in a 4-byte format takes 4000
    // bytes a line.
    qint64 partLineBytes(const QRect& part) const
    {
        return qint64(part.width()) * pixelBytes(stream->format());
    }
    QImage reduceStreamed(const QSize& fitted);
    void openWaiting();
    void writeWaiting(const uchar* bytes, qint64 count, qint64 offset);
    void takeBand(const QImage& band, int rowInParts);
    QImage readWaiting(int index);
};

PosterPicture::PosterPicture(const QString& path) : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    state.path = path;
    checkPictureFile(path);
    std::unique_ptr<RowSource> source = openRowSource(path);
    // No row source: the file is decoded whole, and no stream or temporary file is used.
    if (!source) {
        state.whole = decodePicture(path);
        state.iccProfile = sourceIccProfile(path, state.whole);
        state.size = state.whole.size();
        return;
    }
    state.size = source->size();
    // Raises before streaming when even one-strip decoding plus what the source holds would not
    // fit in memory.
    guardPeakBytes(streamedPeakBytes(state.size, source->format(), 1, 1) + source->heldBytes());
    // The source is rewound so the decoder starts at the top.
    if (!source->rewind())
        raiseDecodingFailure();
    state.iccProfile = source->iccProfile();
    state.stream = std::make_unique<BandDecoder>(std::move(source));
}

void PosterPicture::setRowsOverlapping(int rows)
{
    // Only a streamed picture keeps rows; the count is clamped to the picture's height.
    if (m_state->stream)
        m_state->stream->setRowsKept(std::min(rows, m_state->size.height()));
}

PosterPicture::~PosterPicture() = default;

QSize PosterPicture::size() const
{
    return m_state->size;
}

QByteArray PosterPicture::iccProfile() const
{
    return m_state->iccProfile;
}

void PosterPicture::guardSheetPixels(const QSize& sheetPixels) const
{
    const State& state = *m_state;
    const QImage::Format format = state.stream ? state.stream->format() : state.whole.format();
    // The picture's own memory: the streaming peak, or the whole decoded image.
    const qint64 held = state.stream ? streamedPeakBytes(state.size, format, 1, 1)
                                     : decodedPictureBytes(state.size, format);
    guardPeakBytes(held + 2 * decodedPictureBytes(sheetPixels, format));
}

QImage PosterPicture::reduced(const QSize& bound)
{
    State& state = *m_state;
    const bool fits = state.size.width() <= bound.width() && state.size.height() <= bound.height();
    // A picture within the bound keeps its size; otherwise it is scaled with its aspect kept, to
    // at least 1 × 1. 8000 × 6000 in a 1654 × 2339 bound gives 1654 × 1240.
    const QSize fitted =
        fits ? state.size : state.size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (!state.stream)
        return state.whole.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (hasJpegSignature(state.path)) // libjpeg decodes it reduced, never whole
        return decodePreview(state.path, bound).image;
    // Any other streamed format is read once more from the top, a band at a time.
    return state.reduceStreamed(fitted);
}

// Each band of rows is scaled to the rows of the reduced picture it covers.
QImage PosterPicture::State::reduceStreamed(const QSize& fitted)
{
    QImage reduced(fitted, stream->format());
    if (reduced.isNull())
        throw std::bad_alloc();
    // Each band keeps being decoded even when it adds no row, as the stream runs from the top.
    const double factor = double(fitted.height()) / size.height();
    for (int top = 0, done = 0; top < size.height(); top += BandRows) {
        const int height = std::min(BandRows, size.height() - top);
        const int below = std::min(BandRows, size.height() - top - height); // 0 on the last band
        const QImage band = stream->band(top, height, below);
        // With 1000 rows reduced to 100, factor 0.1: the band at 0 of 128 rows ends at
        // lround(12.8) = 13, and the next ends at lround(25.6) = 26, so each gets 13 rows.
        const int end = std::min(fitted.height(), int(std::lround((top + height) * factor)));
        // When the reduction is strong a band may add no row; its rows are then skipped.
        if (end <= done)
            continue;
        const QImage rows = band.scaled(fitted.width(), end - done, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation)
                                .convertToFormat(reduced.format()); // the scaler may change it
        // Same width and format, so whole lines can be copied.
        for (int row = 0; row < rows.height(); ++row)
            std::memcpy(reduced.scanLine(done + row), rows.constScanLine(row),
                        size_t(reduced.bytesPerLine()));
        done = end;
    }
    return reduced;
}

void PosterPicture::readSheetRow(const std::vector<QRect>& parts)
{
    State& state = *m_state;
    state.parts = parts;
    // A whole picture only records the parts; sheetPixels copies them out.
    if (!state.stream || parts.empty())
        return;
    state.offsets.clear();
    qint64 offset = 0;
    // For parts 1000 and 900 wide, 500 high, 4 bytes a pixel: offsets 0 and 2,000,000.
    for (const QRect& part : parts) {
        state.offsets.push_back(offset);
        offset += state.partLineBytes(part) * part.height();
    }
    // Allocated anew for each row, since sheetPixels handed the last one away.
    state.firstPart = QImage(parts.front().size(), state.stream->format());
    if (state.firstPart.isNull())
        throw std::bad_alloc();
    // The temporary file is needed only when a row has more than one part.
    if (parts.size() > 1)
        state.openWaiting();
    const int top = parts.front().top();
    const int bottom = top + parts.front().height();
    // Every part shares the first part's top and height, so its rows bound the bands.
    for (int bandTop = top; bandTop < bottom; bandTop += BandRows) {
        const int height = std::min(BandRows, bottom - bandTop);
        const int below = std::min(BandRows, bottom - bandTop - height); // 0 on the last band
        state.takeBand(state.stream->band(bandTop, height, below), bandTop - top);
    }
}

QImage PosterPicture::sheetPixels(int index)
{
    State& state = *m_state;
    const QRect part = state.parts.at(size_t(index));
    if (!state.stream)
        return state.whole.copy(part);
    // Handed out and released at once; asking for part 0 twice gives a null image.
    if (index == 0)
        return std::exchange(state.firstPart, QImage());
    return state.readWaiting(index);
}

void PosterPicture::State::openWaiting()
{
    // Already open from an earlier row: emptied and reused.
    if (waiting.isOpen()) {
        waiting.resize(0);
        return;
    }
    waiting.setFileTemplate(QDir::tempPath() + QStringLiteral("/.pantilo-poster-XXXXXX"));
    if (!waiting.open())
        throw errorForErrno(errno ? errno : EIO);
    // Unnamed from now on: nothing is left behind, however the program ends.
    ::unlink(QFile::encodeName(waiting.fileName()).constData());
}

void PosterPicture::State::writeWaiting(const uchar* bytes, qint64 count, qint64 offset)
{
    // Retries on EINTR and carries on after a partial write; a write of zero bytes is taken as a
    // full disk.
    while (count > 0) {
        const ssize_t written = ::pwrite(waiting.handle(), bytes, size_t(count), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw errorForErrno(written < 0 ? errno : ENOSPC);
        bytes += written;
        count -= written;
        offset += written;
    }
}

// Shares the rows of one band among the parts of the row of sheets; rowInParts: the band's
// first row counted from the parts' top.
void PosterPicture::State::takeBand(const QImage& band, int rowInParts)
{
    // The first part's lines go straight into firstPart. Each other part's lines are gathered into
    // one buffer and written with one pwrite. For a part with 3600-byte lines and rowInParts 128,
    // that write starts at offsets[index] + 460,800.
    const int bytesPerPixel = pixelBytes(band.format());
    for (size_t index = 0; index < parts.size(); ++index) {
        const QRect& part = parts[index];
        const qint64 lineBytes = partLineBytes(part);
        // The first part needs no buffer.
        QByteArray lines(index == 0 ? 0 : int(lineBytes * band.height()), Qt::Uninitialized);
        for (int row = 0; row < band.height(); ++row) {
            // Skips to the part's left edge within the band's line.
            const uchar* from = band.constScanLine(row) + qint64(part.left()) * bytesPerPixel;
            uchar* to = index == 0 ? firstPart.scanLine(rowInParts + row)
                                   : reinterpret_cast<uchar*>(lines.data()) + row * lineBytes;
            std::memcpy(to, from, size_t(lineBytes));
        }
        if (index > 0)
            writeWaiting(reinterpret_cast<const uchar*>(lines.constData()), lines.size(),
                         offsets[index] + rowInParts * lineBytes);
    }
}

// Reads the part back line by line; a short read raises the system's error, or EIO when none is
// set.
QImage PosterPicture::State::readWaiting(int index)
{
    const QRect& part = parts.at(size_t(index));
    QImage pixels(part.size(), stream->format());
    if (pixels.isNull())
        throw std::bad_alloc();
    const qint64 lineBytes = partLineBytes(part);
    for (int row = 0; row < part.height(); ++row) {
        const qint64 offset = offsets[size_t(index)] + row * lineBytes;
        if (::pread(waiting.handle(), pixels.scanLine(row), size_t(lineBytes), offset) != lineBytes)
            throw errorForErrno(errno ? errno : EIO);
    }
    return pixels;
}

} // namespace pantilo
