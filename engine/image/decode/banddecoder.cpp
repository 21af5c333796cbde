#include "engine/image/decode/banddecoder.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/platform/stopnow.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pantilo {

// Rows decoded between two looks at whether the decoder is being stopped, or the work in
// hand is to stop now.
constexpr int RowsPerStep = 64;

struct BandDecoder::State {
    std::unique_ptr<RowSource> source;
    bool started = false;
    bool failed = false;
    int nextRow = 0; // the next row the source hands out
    QImage band;
    int bandTop = -1;
    // The last rowsKept rows handed out (fewer at the top), in a ring: the picture's row r is
    // the ring's row r % rowsKept, so that keeping a band's rows copies only those rows.
    QImage kept;
    int keptEnd = -1;  // the picture's row after the last one kept
    int keptCount = 0; // rows kept, up to keptEnd
    int rowsKept = 0;
    std::vector<uchar> scratch;      // one row for rows skipped
    std::vector<uchar*> rowPointers; // where the rows of one step go

    // The band below the current one, decoded ahead by `worker`. Until it is joined, the
    // worker alone touches the source, the two vectors above and `ahead`'s pixels; the
    // calling thread touches none of them.
    QImage ahead;
    int aheadTop = -1;
    bool aheadDecoded = false; // the worker's result, read only after joining it
    std::thread worker;
    std::atomic<bool> stopping{false};

    // What the calling thread asks while the worker reads: taken once, before any worker.
    QSize size;
    QImage::Format format;
    QSize dotsPerMeter;

    explicit State(std::unique_ptr<RowSource> rows)
        : source(std::move(rows)), size(source->size()), format(source->format())
    {
        const QImage sample = newBand(1, 1);
        dotsPerMeter = QSize(sample.dotsPerMeterX(), sample.dotsPerMeterY());
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (worker.joinable()) {
            stopping = true;
            worker.join();
        }
    }

    QImage newBand(int height, int width = -1) const
    {
        QImage image(width < 0 ? source->size().width() : width, height, source->format());
        const QSize resolution = source->dotsPerMeter();
        if (resolution.isValid() && !image.isNull()) {
            image.setDotsPerMeterX(resolution.width());
            image.setDotsPerMeterY(resolution.height());
        }
        return image;
    }
    bool restart();
    bool decodeRows(uchar* first, qsizetype stride, int top, int height);
    int copyKeptRows(int top, int height);
    void keepTail();
    void fillBand(int top, int height);
    bool takeAhead(int top, int height);
    void startAhead(int top, int height);
    [[noreturn]] void fail();
};

BandDecoder::BandDecoder(std::unique_ptr<RowSource> source)
    : m_state(std::make_unique<State>(std::move(source)))
{
    m_state->started = true; // a source starts at its first row
}

BandDecoder::~BandDecoder() = default;

QSize BandDecoder::size() const
{
    return m_state->size;
}

QImage::Format BandDecoder::format() const
{
    return m_state->format;
}

QByteArray BandDecoder::iccProfile() const
{
    return m_state->source->iccProfile();
}

QSize BandDecoder::dotsPerMeter() const
{
    return m_state->dotsPerMeter;
}

bool BandDecoder::failed() const
{
    return m_state->failed;
}

void BandDecoder::setRowsKept(int rows)
{
    m_state->rowsKept = qMax(0, rows);
    m_state->kept = QImage();
    m_state->keptEnd = -1;
    m_state->keptCount = 0;
}

QImage BandDecoder::band(int top, int height, int nextHeight)
{
    State& state = *m_state;
    if (state.failed)
        throw RuntimeError(InvalidPicture);
    if (top < 0 || height < 1 || top + height > size().height())
        throw RuntimeError(InvalidPropertyValue);
    if (state.bandTop == top && state.band.height() == height)
        return state.band;
    if (!state.takeAhead(top, height))
        state.fillBand(top, height);
    state.keepTail();
    if (nextHeight != 0)
        state.startAhead(top + height, nextHeight < 0 ? height : nextHeight);
    return state.band;
}

void BandDecoder::State::fail()
{
    failed = true;
    band = QImage();
    ahead = QImage();
    bandTop = -1;
    raiseDecodingFailure();
}

bool BandDecoder::State::restart()
{
    nextRow = 0;
    started = source->rewind();
    return started;
}

// Decodes rows top to top + height − 1 into memory whose rows start at first, stride bytes
// apart. False when the source gave up or was stopped; it then starts over for the next band.
bool BandDecoder::State::decodeRows(uchar* first, qsizetype stride, int top, int height)
{
    uchar* scratchRow = scratch.data();
    bool ok = (started && top >= nextRow) || restart();
    const auto goOn = [this] { return !stopping && !stopNowRequested(); };
    while (ok && nextRow < top) {
        ok = goOn() && source->readRows(&scratchRow, 1);
        ++nextRow;
    }
    for (int row = 0; ok && row < height; row += RowsPerStep) {
        const int count = std::min(RowsPerStep, height - row);
        for (int step = 0; step < count; ++step)
            rowPointers[size_t(step)] = first + (row + step) * stride;
        ok = goOn() && source->readRows(rowPointers.data(), count);
        nextRow += count;
    }
    if (!ok)
        started = false; // where the source stands in the file is no longer known
    return ok;
}

void BandDecoder::State::fillBand(int top, int height)
{
    bandTop = -1;
    // Cells cut from the old band may still be held: only then is a new one needed.
    if (band.isNull() || !band.isDetached() || band.height() != height)
        band = newBand(height);
    if (band.isNull())
        throw std::bad_alloc();
    scratch.resize(size_t(band.bytesPerLine()));
    rowPointers.resize(RowsPerStep);
    const int copied = copyKeptRows(top, height);
    if (copied < height
        && !decodeRows(band.scanLine(copied), band.bytesPerLine(), top + copied, height - copied))
        fail();
    bandTop = top;
}

// Copies the band's first rows from the rows kept when they end where decoding stands, so
// that decoding goes on from there; the number of rows copied.
int BandDecoder::State::copyKeptRows(int top, int height)
{
    if (kept.isNull() || !started || top >= nextRow || top < keptEnd - keptCount
        || keptEnd != nextRow)
        return 0;
    const int rows = std::min(nextRow - top, height);
    const qsizetype bytes = std::min(kept.bytesPerLine(), band.bytesPerLine());
    for (int row = 0; row < rows; ++row)
        std::memcpy(band.scanLine(row), kept.constScanLine((top + row) % rowsKept), size_t(bytes));
    return rows;
}

// Keeps the last rowsKept rows up to the end of the current band. Only the band's rows below
// those kept already go into the ring; a band that does not reach them starts it afresh.
void BandDecoder::State::keepTail()
{
    if (rowsKept == 0)
        return;
    if (kept.isNull()) {
        kept = newBand(rowsKept);
        if (kept.isNull())
            throw std::bad_alloc();
    }
    const int end = bandTop + band.height();
    if (bandTop > keptEnd || bandTop < keptEnd - keptCount) {
        keptEnd = bandTop;
        keptCount = 0;
    }
    if (end <= keptEnd)
        return; // the band lies among the rows kept
    const int first = std::max(keptEnd, end - rowsKept);
    const qsizetype bytes = std::min(kept.bytesPerLine(), band.bytesPerLine());
    for (int row = first; row < end; ++row)
        std::memcpy(kept.scanLine(row % rowsKept), band.constScanLine(row - bandTop),
                    size_t(bytes));
    keptCount = std::min(rowsKept, keptCount + (end - keptEnd));
    keptEnd = end;
}

// Waits for the band decoded ahead. True when it is the band asked for, which then becomes
// the current band; its failure is then this band's failure, as if decoded just now.
bool BandDecoder::State::takeAhead(int top, int height)
{
    if (!worker.joinable())
        return false;
    worker.join();
    const bool asked = aheadTop == top && ahead.height() == height;
    aheadTop = -1;
    if (!asked)
        return false; // its memory serves the next band decoded ahead
    if (!aheadDecoded)
        fail();
    std::swap(band, ahead);
    bandTop = top;
    return true;
}

// Starts decoding the band at top on the worker. Without memory or a thread for it, that
// band is decoded when it is asked for.
void BandDecoder::State::startAhead(int top, int height)
{
    if (top + height > source->size().height()) {
        ahead = QImage(); // the last band: nothing to decode ahead
        return;
    }
    if (ahead.isNull() || !ahead.isDetached() || ahead.height() != height)
        ahead = newBand(height);
    if (ahead.isNull())
        return;
    uchar* first = ahead.bits();
    const qsizetype stride = ahead.bytesPerLine();
    aheadDecoded = false;
    try {
        worker = std::thread([this, first, stride, top, height] {
            aheadDecoded = decodeRows(first, stride, top, height);
        });
    } catch (const std::system_error&) {
        return;
    }
    aheadTop = top;
}

} // namespace pantilo
