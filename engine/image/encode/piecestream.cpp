#include "engine/image/encode/piecestream.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/platform/atomicfile.h"

#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

namespace pantilo {

namespace {

constexpr int BmpFileHeaderBytes = 14;
constexpr int BmpInfoHeaderBytes = 40;

qint64 bmpStride(int width, bool gray)
{
    return (qint64(width) * (gray ? 1 : 3) + 3) / 4 * 4;
}

void putLittle32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Rows are stored bottom-up: each batch of rows goes, reversed, where it belongs.
class BmpPieceStream : public PieceStream {
public:
    BmpPieceStream(const PieceSettings& settings, QSize size, QImage::Format format)
        : m_size(size), m_gray(format == QImage::Format_Grayscale8),
          m_stride(bmpStride(size.width(), m_gray))
    {
        const QByteArray header = bmpHeader(size, format, settings.dotsPerMeter);
        m_dataOffset = header.size();
        m_file.open(settings.folder);
        m_file.write(header.constData(), header.size());
    }

    void writeRows(const uchar* first, qsizetype stride, int count) override
    {
        m_block.assign(size_t(m_stride * count), 0);
        for (int row = 0; row < count; ++row) {
            const uchar* in = first + row * stride;
            uchar* out = m_block.data() + (count - 1 - row) * m_stride;
            if (m_gray) {
                std::copy(in, in + m_size.width(), out);
                continue;
            }
            for (int x = 0; x < m_size.width(); ++x, in += 4, out += 3) { // B, G, R, X
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
        const qint64 lastRow = m_size.height() - 1 - (m_rowsWritten + count - 1);
        m_file.writeAt(reinterpret_cast<const char*>(m_block.data()), qint64(m_block.size()),
                       m_dataOffset + lastRow * m_stride);
        m_rowsWritten += count;
    }

    void commit(const QString& path) override { m_file.commit(path); }

private:
    PendingFile m_file;
    QSize m_size;
    bool m_gray;
    qint64 m_stride;
    qint64 m_dataOffset = 0;
    int m_rowsWritten = 0;
    std::vector<uchar> m_block;
};

constexpr size_t JpegOutputChunk = 64 * 1024;

// The compressor and what its callbacks reach, kept at one address for libjpeg.
struct JpegPieceState {
    jpeg_compress_struct info;
    JpegErrors errors;
    jpeg_destination_mgr destination;
    PendingFile file;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(JpegOutputChunk);
    std::optional<RuntimeError> writeError; // the file write's, none when the encoder failed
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
    return static_cast<JpegPieceState*>(info->client_data);
}

// Writes out `size` buffered bytes; no exception may cross the library's frames.
bool flushJpegOutput(JpegPieceState* state, size_t size)
{
    try {
        state->file.write(reinterpret_cast<const char*>(state->buffer.data()), qint64(size));
    } catch (const RuntimeError& error) {
        state->writeError = error;
        return false;
    }
    return true;
}

void initJpegOutput(j_compress_ptr info)
{
    JpegPieceState* state = stateOf(info);
    state->destination.next_output_byte = state->buffer.data();
    state->destination.free_in_buffer = state->buffer.size();
}

boolean emptyJpegOutput(j_compress_ptr info)
{
    JpegPieceState* state = stateOf(info);
    if (!flushJpegOutput(state, state->buffer.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    initJpegOutput(info);
    return TRUE;
}

void termJpegOutput(j_compress_ptr info)
{
    JpegPieceState* state = stateOf(info);
    if (!flushJpegOutput(state, state->buffer.size() - state->destination.free_in_buffer))
        ERREXIT(info, JERR_FILE_WRITE);
}

// The encoder's statements; false when it gave up (longjmp: no objects with destructors).
bool startJpeg(JpegPieceState* state, QSize size, J_COLOR_SPACE space, int quality,
               const QByteArray* profile)
{
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_compress(&state->info);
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
        m_rows.resize(size_t(count));
        for (int row = 0; row < count; ++row)
            m_rows[size_t(row)] = const_cast<JSAMPROW>(first + row * stride);
        if (!writeJpegRows(m_state.get(), m_rows.data(), count))
            fail();
    }

    void commit(const QString& path) override
    {
        if (!finishJpeg(m_state.get()))
            fail();
        try {
            m_state->file.commit(path);
        } catch (const RuntimeError& error) {
            failJpegFileWrite(error);
        }
    }

private:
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

QByteArray bmpHeader(QSize size, QImage::Format format, QSize dotsPerMeter)
{
    const bool gray = format == QImage::Format_Grayscale8;
    const int paletteBytes = gray ? 256 * 4 : 0;
    const int dataOffset = BmpFileHeaderBytes + BmpInfoHeaderBytes + paletteBytes;
    const qint64 imageBytes = bmpStride(size.width(), gray) * size.height();
    QByteArray header(dataOffset, '\0');
    header[0] = 'B';
    header[1] = 'M';
    putLittle32(header, 2, quint32(dataOffset + imageBytes));
    putLittle32(header, 10, quint32(dataOffset));
    putLittle32(header, 14, BmpInfoHeaderBytes);
    putLittle32(header, 18, quint32(size.width()));
    putLittle32(header, 22, quint32(size.height()));
    header[26] = 1;             // planes
    header[28] = gray ? 8 : 24; // bits a pixel
    putLittle32(header, 34, quint32(imageBytes));
    putLittle32(header, 38, quint32(dotsPerMeter.width()));
    putLittle32(header, 42, quint32(dotsPerMeter.height()));
    if (gray) {
        putLittle32(header, 46, 256); // colours used
        putLittle32(header, 50, 256); // colours that matter
        for (int level = 0; level < 256; ++level)
            for (int channel = 0; channel < 3; ++channel)
                header[BmpFileHeaderBytes + BmpInfoHeaderBytes + level * 4 + channel] = char(level);
    }
    return header;
}

std::unique_ptr<PieceStream> PieceStream::open(const PieceSettings& settings, QSize size,
                                               QImage::Format format)
{
    if (settings.format == PieceFormat::Bmp)
        return std::make_unique<BmpPieceStream>(settings, size, format);
    return std::make_unique<JpegPieceStream>(settings, size, format);
}

} // namespace pantilo
