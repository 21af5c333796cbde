#include "engine/image/jpegbanddecoder.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/jpegerrors.h"
#include "engine/image/jpegshape.h"
#include "engine/platform/pathroutines.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace pantilo {

namespace {

// Warnings about corrupt data, which the decoder fills in, are not failures, as for the
// whole-picture decoder. Running out of file is: the file was checked whole when it was
// loaded, so it has changed since, and what remains of it is not that picture.
void onDecoderMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        leaveJpegCodec(info);
}

enum class Output { Unsupported, Rgb, Gray, Cmyk };

Output outputFor(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_YCbCr:
    case JCS_RGB:
        return Output::Rgb;
    case JCS_GRAYSCALE:
        return Output::Gray;
    case JCS_CMYK:
    case JCS_YCCK:
        return Output::Cmyk;
    default:
        return Output::Unsupported;
    }
}

// Adobe stores CMYK inverted; each channel is scaled by K as the whole-picture decoder does.
void cmykRowToRgb32(const uchar* cmyk, int width, QRgb* out)
{
    for (int x = 0; x < width; ++x, cmyk += 4) {
        const int k = cmyk[3];
        out[x] = qRgb(k * cmyk[0] / 255, k * cmyk[1] / 255, k * cmyk[2] / 255);
    }
}

} // namespace

// Rows decoded between two looks at whether the decoder is being stopped.
constexpr int RowsPerStep = 64;

struct JpegBandDecoder::State {
    jpeg_decompress_struct info;
    JpegErrors errors;
    FILE* file = nullptr;
    bool created = false;
    bool started = false;
    bool failed = false;
    Output output = Output::Unsupported;
    int nextRow = 0; // the next row the decoder hands out
    QImage band;
    int bandTop = -1;
    std::vector<uchar> scratch;      // one row for rows skipped or converted
    std::vector<uchar*> rowPointers; // where the rows of one step go

    // The band below the current one, decoded ahead by `worker`. Until it is joined, the
    // worker alone touches the decoder, the file, the two vectors above and `ahead`'s
    // pixels; the window thread touches none of them.
    QImage ahead;
    int aheadTop = -1;
    bool aheadDecoded = false; // the worker's result, read only after joining it
    std::thread worker;
    std::atomic<bool> stopping{false};

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (worker.joinable()) {
            stopping = true;
            worker.join();
        }
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }

    // Runs a statement of the decoder; false when the decoder gave up on the file.
    template <typename Statement> bool guarded(Statement&& statement)
    {
        if (setjmp(errors.jump))
            return false;
        statement();
        return true;
    }

    QImage::Format bandFormat() const
    {
        return output == Output::Gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    }
    bool openHeader();
    bool restart();
    bool readRows(uchar** rows, int count);
    bool decodeRows(uchar* first, qsizetype stride, int top, int height);
    void fillBand(int top, int height);
    bool takeAhead(int top, int height);
    void startAhead(int top, int height);
    [[noreturn]] void fail();
};

bool JpegBandDecoder::State::openHeader()
{
    return guarded([this] {
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        output = outputFor(info.jpeg_color_space);
        info.out_color_space = output == Output::Rgb    ? JCS_EXT_BGRA
                               : output == Output::Gray ? JCS_GRAYSCALE
                                                        : JCS_CMYK;
    });
}

bool JpegBandDecoder::State::restart()
{
    jpeg_abort_decompress(&info); // back to the start state, whatever was read
    started = false;
    nextRow = 0;
    std::rewind(file);
    if (!openHeader())
        return false;
    if (!guarded([this] { jpeg_start_decompress(&info); }))
        return false;
    started = true;
    return true;
}

bool JpegBandDecoder::State::readRows(uchar** rows, int count)
{
    return guarded([&] {
        int done = 0;
        while (done < count) {
            const JDIMENSION read =
                jpeg_read_scanlines(&info, rows + done, JDIMENSION(count - done));
            if (read == 0) // cannot happen with a file source, but never loop forever
                ERREXIT(&info, JERR_INPUT_EOF);
            done += int(read);
        }
    });
}

JpegBandDecoder::JpegBandDecoder(const QString& path) : m_state(std::make_unique<State>())
{
    if (!pathExists(path))
        throw RuntimeError(FileNotFound);
    const JpegShape shape = examineJpegFile(path);
    if (shape != JpegShape::Complete)
        throw RuntimeError(InvalidPicture);
    State& state = *m_state;
    state.file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!state.file)
        throw RuntimeError(PathFileAccessError);
    state.info.err = installJpegErrors(state.errors);
    state.errors.manager.emit_message = onDecoderMessage;
    jpeg_create_decompress(&state.info);
    state.created = true;
    if (!state.openHeader())
        throw RuntimeError(InvalidPicture);
    if (streamable() && !state.restart()) // a progressive file is read whole here
        throw RuntimeError(InvalidPicture);
}

JpegBandDecoder::~JpegBandDecoder() = default;

bool JpegBandDecoder::streamable() const
{
    return m_state->output != Output::Unsupported;
}

QSize JpegBandDecoder::size() const
{
    return QSize(int(m_state->info.image_width), int(m_state->info.image_height));
}

QImage::Format JpegBandDecoder::format() const
{
    return m_state->bandFormat();
}

bool JpegBandDecoder::failed() const
{
    return m_state->failed;
}

QImage JpegBandDecoder::band(int top, int height)
{
    State& state = *m_state;
    if (state.failed || !streamable())
        throw RuntimeError(InvalidPicture);
    if (top < 0 || height < 1 || top + height > size().height())
        throw RuntimeError(InvalidPropertyValue);
    if (state.bandTop == top && state.band.height() == height)
        return state.band;
    if (!state.takeAhead(top, height))
        state.fillBand(top, height);
    state.startAhead(top + height, height);
    return state.band;
}

void JpegBandDecoder::State::fail()
{
    failed = true;
    band = QImage();
    ahead = QImage();
    bandTop = -1;
    throw RuntimeError(InvalidPicture);
}

// Decodes rows top to top + height − 1 into memory whose rows start at first, stride bytes
// apart. False when the decoder gave up or was stopped; it then starts over for the next band.
bool JpegBandDecoder::State::decodeRows(uchar* first, qsizetype stride, int top, int height)
{
    uchar* scratchRow = scratch.data();
    bool ok = (started && top >= nextRow) || restart();
    while (ok && nextRow < top) {
        ok = !stopping && readRows(&scratchRow, 1);
        ++nextRow;
    }
    for (int row = 0; ok && row < height; row += RowsPerStep) {
        const int count = std::min(RowsPerStep, height - row);
        if (output == Output::Cmyk) {
            for (int step = 0; ok && step < count; ++step) {
                ok = readRows(&scratchRow, 1);
                if (ok)
                    cmykRowToRgb32(scratchRow, int(info.output_width),
                                   reinterpret_cast<QRgb*>(first + (row + step) * stride));
            }
        } else {
            for (int step = 0; step < count; ++step)
                rowPointers[size_t(step)] = first + (row + step) * stride;
            ok = readRows(rowPointers.data(), count);
        }
        nextRow += count;
        ok = ok && !stopping;
    }
    if (!ok)
        started = false; // where the decoder stands in the file is no longer known
    return ok;
}

void JpegBandDecoder::State::fillBand(int top, int height)
{
    bandTop = -1;
    const int width = int(info.output_width);
    // Cells cut from the old band may still be held: only then is a new one needed.
    if (band.isNull() || !band.isDetached() || band.height() != height)
        band = QImage(width, height, bandFormat());
    if (band.isNull())
        throw std::bad_alloc();
    scratch.resize(size_t(width) * 4);
    rowPointers.resize(RowsPerStep);
    if (!decodeRows(band.bits(), band.bytesPerLine(), top, height))
        fail();
    bandTop = top;
}

// Waits for the band decoded ahead. True when it is the band asked for, which then becomes
// the current band; its failure is then this band's failure, as if decoded just now.
bool JpegBandDecoder::State::takeAhead(int top, int height)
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
void JpegBandDecoder::State::startAhead(int top, int height)
{
    if (top + height > int(info.output_height)) {
        ahead = QImage(); // the last band: nothing to decode ahead
        return;
    }
    if (ahead.isNull() || !ahead.isDetached() || ahead.size() != band.size())
        ahead = QImage(band.width(), height, bandFormat());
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
