/*
 * Streams BMP and JPEG pieces row by row into a PendingFile opened in the settings' folder, which
 * commit then names. The BMP stream writes its header first, then places each batch of rows at its
 * final, bottom-up offset. The JPEG stream drives libjpeg through a destination manager whose
 * callbacks flush a 64 KiB buffer to the file. Calls go open, then writeRows for the rows top to
 * bottom, then commit once. libjpeg's errors longjmp back into small functions holding only
 * setjmp, and fail turns them into the JPEG writer's errors after discarding the file.
 */
#include "engine/image/encode/piecestream.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/bmpwriter.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/platform/atomicfile.h"

#include <optional>
#include <vector>

namespace pantilo {

namespace {

// Rows are stored bottom-up: each batch of rows goes, reversed, where it belongs.
class BmpPieceStream : public PieceStream {
public:
    // The header's size is where pixel data begins. Errors from opening or writing the file
    // propagate as the file raises them.
    BmpPieceStream(const PieceSettings& settings, QSize size, QImage::Format format)
        : m_size(size), m_format(format), m_stride(bmpStride(size.width()))
    {
        const QByteArray header = bmpHeader(size, settings.dotsPerMeter);
        m_dataOffset = header.size();
        m_file.open(settings.folder);
        m_file.write(header.constData(), header.size());
    }

    void writeRows(const uchar* first, qsizetype stride, int count) override
    {
        // The block is zero-filled, so the padding between a row's packed pixels and its stride is
        // zero.
        m_block.assign(size_t(m_stride * count), 0);
        // Reversed within the block: with count 3, row 0 goes at offset 2 × stride and row 2 at
        // offset 0.
        for (int row = 0; row < count; ++row)
            packBmpRow(first + row * stride, m_format, m_size.width(),
                       m_block.data() + (count - 1 - row) * m_stride);
        // With height 100, 10 rows already written and a batch of 5, the batch's last row is row
        // 14 and lands in file row 85. The block then fills file rows 85 to 89, which hold picture
        // rows 14 down to 10.
        const qint64 lastRow = m_size.height() - 1 - (m_rowsWritten + count - 1);
        m_file.writeAt(reinterpret_cast<const char*>(m_block.data()), qint64(m_block.size()),
                       m_dataOffset + lastRow * m_stride);
        m_rowsWritten += count;
    }

    void commit(const QString& path) override { m_file.commit(path); }

private:
    PendingFile m_file;
    QSize m_size;
    QImage::Format m_format;
    qint64 m_stride;
    qint64 m_dataOffset = 0;
    int m_rowsWritten = 0;
    std::vector<uchar> m_block;
};

// The size of libjpeg's output buffer, so full flushes write 64 KiB at a time.
constexpr size_t JpegOutputChunk = 64 * 1024;

// The compressor and what its callbacks reach, kept at one address for libjpeg.
struct JpegPieceState {
    jpeg_compress_struct info;
    JpegErrors errors;
    jpeg_destination_mgr destination;
    PendingFile file;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(JpegOutputChunk);
    std::optional<RuntimeError> writeError; // the file write's, none when the encoder failed
    // This is set once jpeg_create_compress has run, so the destructor destroys only a compressor
    // that exists.
    bool created = false;

    JpegPieceState() = default;
    JpegPieceState(const JpegPieceState&) = delete;
    JpegPieceState& operator=(const JpegPieceState&) = delete;
    ~JpegPieceState()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

JpegPieceState* stateOf(j_compress_ptr info)
{
    // This works because startJpeg stores the state's address in client_data before any callback
    // can run.
    return static_cast<JpegPieceState*>(info->client_data);
}

// Writes out `size` buffered bytes; no exception may cross the library's frames.
bool flushJpegOutput(JpegPieceState* state, size_t size)
{
    try {
        state->file.write(reinterpret_cast<const char*>(state->buffer.data()), qint64(size));
    } catch (const RuntimeError& error) {
        // The file's error is kept so that fail raises it instead of the encoder's generic error.
        state->writeError = error;
        return false;
    }
    return true;
}

void initJpegOutput(j_compress_ptr info)
{
    JpegPieceState* state = stateOf(info);
    // The whole buffer is offered again, both at the start and after every flush.
    state->destination.next_output_byte = state->buffer.data();
    state->destination.free_in_buffer = state->buffer.size();
}

boolean emptyJpegOutput(j_compress_ptr info)
{
    JpegPieceState* state = stateOf(info);
    // A full buffer is written whole. ERREXIT jumps back to the setjmp of the running step, which
    // returns false.
    if (!flushJpegOutput(state, state->buffer.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    initJpegOutput(info);
    return TRUE;
}

void termJpegOutput(j_compress_ptr info)
{
    JpegPieceState* state = stateOf(info);
    // Only the used part is written: a 65,536-byte buffer with 1,000 bytes free writes 64,536.
    if (!flushJpegOutput(state, state->buffer.size() - state->destination.free_in_buffer))
        ERREXIT(info, JERR_FILE_WRITE);
}

// The encoder's statements; false when it gave up (longjmp: no objects with destructors).
bool startJpeg(JpegPieceState* state, QSize size, J_COLOR_SPACE space, int quality,
               const QByteArray* profile)
{
    // A longjmp to errors.jump returns here with a non-zero value. Each step sets its own setjmp
    // because a jump target is valid only while its frame is live.
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_compress(&state->info);
    // This is set before startCompressor, so a failure there still destroys the compressor.
    state->created = true;
    state->info.client_data = state;
    state->info.dest = &state->destination;
    startCompressor(&state->info, size, space, quality, *profile);
    return true;
}

bool writeJpegRows(JpegPieceState* state, JSAMPARRAY rows, int count)
{
    if (setjmp(state->errors.jump))
        return false;
    jpeg_write_scanlines(&state->info, rows, JDIMENSION(count));
    return true;
}

bool finishJpeg(JpegPieceState* state)
{
    if (setjmp(state->errors.jump))
        return false;
    jpeg_finish_compress(&state->info);
    return true;
}

class JpegPieceStream : public PieceStream {
public:
    // The order matters. The file is opened first, with failures raised as a JPEG file-write
    // error. The error manager is installed before jpeg_create_compress, which needs it, and the
    // destination callbacks are set before compression starts. Quality arrives as 0 to 255 and is
    // clamped, so 180 becomes 100.
    JpegPieceStream(const PieceSettings& settings, QSize size, QImage::Format format)
        : m_state(std::make_unique<JpegPieceState>())
    {
        try {
            m_state->file.open(settings.folder);
        } catch (const RuntimeError& error) {
            failJpegFileWrite(error);
        }
        m_state->info.err = installJpegErrors(m_state->errors);
        m_state->destination.init_destination = initJpegOutput;
        m_state->destination.empty_output_buffer = emptyJpegOutput;
        m_state->destination.term_destination = termJpegOutput;
        if (!startJpeg(m_state.get(), size, jpegInputSpace(format),
                       qBound(0, settings.quality, 100), &settings.profile))
            fail();
    }
    void writeRows(const uchar* first, qsizetype stride, int count) override
    {
        // The row pointers point into the caller's rows. The const_cast only fits libjpeg's
        // non-const row type, and the vector is reused across batches.
        m_rows.resize(size_t(count));
        for (int row = 0; row < count; ++row)
            m_rows[size_t(row)] = const_cast<JSAMPROW>(first + row * stride);
        if (!writeJpegRows(m_state.get(), m_rows.data(), count))
            fail();
    }

    void commit(const QString& path) override
    {
        // Finishing flushes the last buffer through termJpegOutput before the file is named.
        if (!finishJpeg(m_state.get()))
            fail();
        try {
            m_state->file.commit(path);
        } catch (const RuntimeError& error) {
            failJpegFileWrite(error);
        }
    }

private:
    // This never returns. After discarding the file, a recorded file-write error takes precedence
    // over the encoder's out-of-memory or generic failure.
    [[noreturn]] void fail()
    {
        m_state->file.discard();
        if (m_state->writeError)
            failJpegFileWrite(*m_state->writeError);
        failJpegSave(m_state->errors.outOfMemory ? ImagingOutOfMemory : ImagingGenericError);
    }

    std::unique_ptr<JpegPieceState> m_state;
    std::vector<JSAMPROW> m_rows;
};

} // namespace

std::unique_ptr<PieceStream> openBmpPieceStream(const PieceSettings& settings, QSize size,
                                                QImage::Format format)
{
    return std::make_unique<BmpPieceStream>(settings, size, format);
}

std::unique_ptr<PieceStream> openJpegPieceStream(const PieceSettings& settings, QSize size,
                                                 QImage::Format format)
{
    return std::make_unique<JpegPieceStream>(settings, size, format);
}

std::unique_ptr<PieceStream> PieceStream::open(const PieceSettings& settings, QSize size,
                                               QImage::Format format)
{
    const PieceFormatEntry& entry = pieceFormatEntry(settings.format);
    // PNG's row has no opener, so a PNG piece gives null and the caller cuts whole pieces instead.
    return entry.openStream ? entry.openStream(settings, size, format) : nullptr;
}

} // namespace pantilo
