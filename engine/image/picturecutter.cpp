#include "engine/image/picturecutter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/cells/blankcheck.h"
#include "engine/image/cells/cellpadding.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/nativeimagereader.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/pngrowsource.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/platform/pathroutines.h"

#include <QFileInfo>
#include <QImageReader>

#include <new>

namespace pantilo {

PictureCutter::PictureCutter() = default;
PictureCutter::~PictureCutter() = default;
PictureCutter::PictureCutter(PictureCutter&&) noexcept = default;
PictureCutter& PictureCutter::operator=(PictureCutter&&) noexcept = default;

void PictureCutter::setRows(qint16 rows)
{
    m_grid = m_grid.withCounts(rows, m_grid.columns());
}

void PictureCutter::setColumns(qint16 columns)
{
    m_grid = m_grid.withCounts(m_grid.rows(), columns);
}

namespace {

// A cell that shares the source's pixels; the source stays alive as long as the cell.
// Carries its colour table and resolution; the colour description goes to each piece's
// writer apart, and the source's text goes nowhere.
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
    return cell;
}

// The error being handled, kept for the piece's own step; lack of memory becomes what the
// piece's writer raises for it.
std::exception_ptr pieceError(PieceFormat format)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return std::make_exception_ptr(format == PieceFormat::Jpeg ? RuntimeError(
                                           InvalidCall, jpegSaveErrorText(ImagingOutOfMemory))
                                                                   : RuntimeError(OutOfMemory));
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

namespace {
constexpr int MaxPiecesWrittenAhead = 256;
} // namespace

void PictureCutter::loadPicture(const QString& path)
{
    dropPendingPieces();
    checkPictureFile(path);
    std::unique_ptr<RowSource> source = openRowSource(path);
    if (source) {
        const QSize size = source->size();
        guardPeakBytes(streamedPeakBytes(size, source->format(), m_grid.rowsIn(size),
                                         m_grid.columnsIn(size), overlapRowsKept(size))
                       + source->heldBytes());
        if (!source->rewind()) // a progressive file is read whole here, once guarded
            raiseDecodingFailure();
        m_iccProfile = source->iccProfile();
        m_pngColourChunks = pngColourChunks(path);
        m_stream = std::make_unique<BandDecoder>(std::move(source));
        keepOverlapRows();
        m_picture = QImage();
        return;
    }
    // The guard counts the pieces of a row of the grid; a tiled grid's depend on the size.
    const QSize stored = m_grid.isTiled() ? NativeImageReader(path).reader().size() : QSize();
    QImage picture = decodePicture(path, m_grid.rowsIn(stored), m_grid.columnsIn(stored));
    m_iccProfile = sourceIccProfile(path, picture);
    m_pngColourChunks = pngColourChunks(path);
    m_picture = std::move(picture);
    m_stream.reset();
}

void PictureCutter::checkPiecesWritable(const QString& path, PieceFormat format) const
{
    try {
        checkPictureFile(path); // a file that cannot be the picture is the load's to report
    } catch (const RuntimeError&) {
        return;
    }
    const QSize size = shownPictureSize(path);
    if (size.isValid())
        refuseUnwritablePieces(format, m_grid, size);
}

void PictureCutter::setPicture(const QImage& picture, const QByteArray& iccProfile)
{
    dropPendingPieces();
    m_picture = picture;
    m_iccProfile = iccProfile;
    m_pngColourChunks.clear();
    m_stream.reset();
}

void PictureCutter::setGrid(const PieceGrid& grid)
{
    dropPendingPieces();
    m_grid = grid;
    keepOverlapRows();
}

void PictureCutter::setPadBackground(const QColor& background)
{
    dropPendingPieces();
    m_padBackground = background;
}

void PictureCutter::setBlankSkip(std::optional<int> tolerance)
{
    dropPendingPieces();
    m_blankTolerance = tolerance;
}

// The next row of overlapping pieces begins twice the overlap above the end of the row
// before it.
int PictureCutter::overlapRowsKept(const QSize& size) const
{
    return int(qMin(qint64(m_grid.overlap()) * 2, qint64(qAbs(size.height()))));
}

void PictureCutter::keepOverlapRows()
{
    if (m_stream)
        m_stream->setRowsKept(overlapRowsKept(m_stream->size()));
}

QSize PictureCutter::pictureSize() const
{
    return m_stream ? m_stream->size() : m_picture.size();
}

QRect PictureCutter::cellRect(int index, const QSize& pictureSize) const
{
    return m_grid.pieceRect(index, pictureSize);
}

QImage PictureCutter::cell(int index, const QColor& background)
{
    if (!m_stream && m_picture.isNull())
        throw RuntimeError(InvalidPropertyValue);
    const QSize size = pictureSize();
    const QRect piece = cellRect(index, size);
    const QRect pixels = m_grid.pixelRect(index, size);
    QImage source = m_picture;
    QRect within = pixels;
    if (m_stream && !pixels.isEmpty()) {
        // Rows of overlapping pieces go back up: no band is decoded ahead for them.
        source = m_stream->band(pixels.y(), pixels.height(), m_grid.overlap() > 0 ? 0 : -1);
        within.moveTop(0);
    }
    if (pixels.size() == piece.size())
        return sharedCell(source, within);
    return paddedCell(source, within, piece.size(), background);
}

namespace {

QByteArray standInOf(const QImage& pixel, quint8 quality, const QByteArray& profile)
{
    if (pixel.isNull())
        return {};
    try {
        return encodeJpegBytes(pixel, qMin<int>(quality, 100), profile);
    } catch (const JpegEncodeError&) {
        return {};
    }
}

} // namespace

QByteArray PictureCutter::jpegStandIn(quint8 quality) const
{
    const QImage pixel = m_stream ? QImage(1, 1, m_stream->format()) : m_picture.copy(0, 0, 1, 1);
    return standInOf(pixel, quality, m_iccProfile);
}

QByteArray PictureCutter::plainJpegStandIn(quint8 quality)
{
    return standInOf(QImage(1, 1, QImage::Format_RGB32), quality, {});
}

bool PictureCutter::writeCell(int index, const QString& path, PieceFormat format, quint8 quality)
{
    const PieceFormatEntry& entry = pieceFormatEntry(format);
    if (m_stream && !entry.openStream) {
        // Such pieces of a streamed picture are cut from bands as tall as a row of cells (one
        // in hand, one decoded ahead), which the load's guard did not count.
        const QSize band(m_stream->size().width(), cellRect(index, m_stream->size()).height());
        guardPeakBytes(2 * decodedPictureBytes(band, m_stream->format()) + ProgramOverheadBytes);
    }
    if (!m_stream || !entry.openStream) {
        const QImage piece = cell(index, pieceBackground(m_padBackground, format));
        if (m_blankTolerance && isBlankPicture(piece, *m_blankTolerance))
            return false;
        entry.write(piece, path, {quality, m_iccProfile, m_pngColourChunks});
        return true;
    }
    cellRect(index, m_stream->size()); // raises for a cell outside the grid or empty
    PieceSettings settings;
    settings.format = format;
    settings.quality = quality;
    settings.folder = folderOfPath(path);
    settings.profile = m_iccProfile;
    settings.dotsPerMeter = m_stream->dotsPerMeter();
    const int slot = index - m_pendingFirst;
    const bool written = m_pendingFirst >= 0 && slot >= 0 && slot < int(m_pending.size())
                         && m_pendingSettings == settings
                         && (m_pending[size_t(slot)].stream || m_pending[size_t(slot)].error);
    if (!written)
        streamCells(index, settings);
    PendingPiece piece = std::move(m_pending[size_t(index - m_pendingFirst)]);
    if (piece.error)
        std::rethrow_exception(piece.error);
    piece.stream->finishRows();
    if (piece.stream->isBlank())
        return false; // its unnamed file goes with it
    piece.stream->commit(path);
    return true;
}

// Writes cell firstIndex and the cells right of it in its row, strip by strip, each into
// its own unnamed file. A piece that fails keeps its error for its own call; a picture
// that fails to decode fails them all, here.
void PictureCutter::streamCells(int firstIndex, const PieceSettings& settings)
{
    dropPendingPieces();
    const QSize size = m_stream->size();
    const int columns = m_grid.columnsIn(size);
    // Every piece written ahead holds a file open until it is named: a very wide grid is
    // written in runs of cells, so that the handles stay well under the process's limit.
    const int count = qMin(columns - firstIndex % columns, MaxPiecesWrittenAhead);
    // Each piece is written from the part of it that lies in the picture, and padded.
    std::vector<QRect> rects;
    std::vector<QSize> pieceSizes;
    for (int column = 0; column < count; ++column) {
        pieceSizes.push_back(cellRect(firstIndex + column, size).size());
        rects.push_back(m_grid.pixelRect(firstIndex + column, size));
    }
    const QImage::Format format = m_stream->format();
    const quint32 background =
        streamedBackgroundPixel(pieceBackground(m_padBackground, settings.format), format);
    m_pending.resize(size_t(count));
    m_pendingFirst = firstIndex;
    m_pendingSettings = settings;
    int open = 0;
    for (int column = 0; column < count; ++column) {
        PendingPiece& piece = m_pending[size_t(column)];
        try {
            const QSize pieceSize = pieceSizes[size_t(column)];
            const CellStream::Shape shape{pieceSize, rects[size_t(column)].size(), format,
                                          background};
            piece.stream = std::make_unique<CellStream>(
                PieceStream::open(settings, pieceSize, format), shape, m_blankTolerance);
            ++open;
        } catch (...) {
            piece.error = pieceError(settings.format);
        }
    }
    const QRect& first = rects.front();
    const int nextRowHeight = nextRowFirstStripHeight(firstIndex);
    for (int done = 0; open > 0 && done < first.height(); done += StripRows) {
        const int height = qMin(StripRows, first.height() - done);
        // The strip after this one, decoded while this one is encoded: in this row of cells
        // or at the top of the next.
        const int rest = first.height() - done - height;
        const int nextHeight = rest > 0 ? qMin(StripRows, rest) : nextRowHeight;
        QImage strip;
        try {
            strip = m_stream->band(first.y() + done, height, nextHeight);
        } catch (const std::bad_alloc&) {
            dropPendingPieces();
            throw RuntimeError(OutOfMemory);
        } catch (...) {
            dropPendingPieces();
            throw;
        }
        open -= writeStrip(strip, height, rects);
    }
}

// The height of the first strip of the row of cells below that of firstIndex, to be decoded
// ahead: none below the last row, and none when that strip begins above the end of this row.
int PictureCutter::nextRowFirstStripHeight(int firstIndex) const
{
    const QSize size = m_stream->size();
    const int columns = m_grid.columnsIn(size);
    const qint64 nextRowFirst = (qint64(firstIndex) / columns + 1) * columns;
    if (m_grid.overlap() > 0 || nextRowFirst >= m_grid.pieceCount(size))
        return 0;
    return qMin(StripRows, m_grid.pixelRect(nextRowFirst, size).height());
}

// Writes the strip's rows into each open piece of the row; the number of pieces that failed
// (and were closed) doing so.
int PictureCutter::writeStrip(const QImage& strip, int height, const std::vector<QRect>& rects)
{
    const int bytesPerPixel = strip.format() == QImage::Format_Grayscale8 ? 1 : 4;
    int failed = 0;
    for (size_t column = 0; column < rects.size(); ++column) {
        PendingPiece& piece = m_pending[column];
        if (!piece.stream)
            continue;
        try {
            piece.stream->writeRows(strip.constScanLine(0)
                                        + qsizetype(rects[column].x()) * bytesPerPixel,
                                    strip.bytesPerLine(), height);
        } catch (...) {
            piece.error = pieceError(m_pendingSettings.format);
            piece.stream.reset();
            ++failed;
        }
    }
    return failed;
}

void PictureCutter::dropPendingPieces()
{
    m_pending.clear();
    m_pendingFirst = -1;
}

} // namespace pantilo
