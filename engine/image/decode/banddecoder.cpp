#include "engine/image/decode/banddecoder.h"

#include "engine/errors/runtimeerror.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace pantilo {

// Rows decoded between two looks at whether the decoder is being stopped.
constexpr int RowsPerStep = 64;

struct BandDecoder::State {
    std::unique_ptr<RowSource> source;
    bool started = false;
    bool failed = false;
    int nextRow = 0; // the next row the source hands out
    QImage band;
    int bandTop = -1;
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
    throw RuntimeError(InvalidPicture);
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
    while (ok && nextRow < top) {
        ok = !stopping && source->readRows(&scratchRow, 1);
        ++nextRow;
    }
    for (int row = 0; ok && row < height; row += RowsPerStep) {
        const int count = std::min(RowsPerStep, height - row);
        for (int step = 0; step < count; ++step)
            rowPointers[size_t(step)] = first + (row + step) * stride;
        ok = source->readRows(rowPointers.data(), count) && !stopping;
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
    if (!decodeRows(band.bits(), band.bytesPerLine(), top, height))
        fail();
    bandTop = top;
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
