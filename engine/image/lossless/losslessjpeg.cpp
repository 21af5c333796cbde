#include "engine/image/lossless/losslessjpeg.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/lossless/blockpiece.h"
#include "engine/image/lossless/hugeblocks.h"
#include "engine/platform/memory.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"
#include "engine/platform/stopnow.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pantilo {

namespace {

// More scans than any encoder writes: each scan passes over every block of the picture, so
// a small file of thousands of tiny scans would keep the reader busy for hours.
constexpr int MaxJpegScans = 500;

constexpr size_t ReadBufferBytes = 1024 * 1024;

// Corrupt data is filled in by the decoder, as when the picture is decoded; running out of
// file is a failure: the file was checked whole before, so it has changed since.
void onReaderMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        leaveJpegCodec(info);
}

// Looked at by libjpeg once per row of coded units while the blocks are read, first when
// their arrays are allocated and nothing is read yet.
void onReaderProgress(j_common_ptr info)
{
    adviseHugePages(info);
    const auto* reader = reinterpret_cast<j_decompress_ptr>(info);
    if (reader->input_scan_number > MaxJpegScans || stopNowRequested()) {
        info->err->msg_code = 0; // not a lack of memory
        leaveJpegCodec(info);
    }
}

JpegColours coloursOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return JpegColours::Gray;
    case JCS_YCbCr:
        return JpegColours::YCbCr;
    case JCS_RGB:
        return JpegColours::Rgb;
    case JCS_CMYK:
        return JpegColours::Cmyk;
    case JCS_YCCK:
        return JpegColours::Ycck;
    default:
        return JpegColours::Other;
    }
}

// The orientation in the first EXIF segment the header saved; 1 when there is none.
int savedOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        const QByteArrayView data(reinterpret_cast<const char*>(marker->data),
                                  qsizetype(marker->data_length));
        if (marker->marker == JPEG_APP0 + 1 && data.startsWith(QByteArrayView("Exif\0\0", 6))) {
            const int orientation = exifOrientation(data);
            return orientation == 0 ? 1 : orientation;
        }
    }
    return 1;
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

struct LosslessJpeg::State {
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress{};
    FILE* file = nullptr;
    std::vector<char> readBuffer; // the file's, kept until it is closed
    bool created = false;
    bool readFailed = false; // the blocks could not be read
    SourceBlocks blocks;     // its arrays set once read
    HugeBlockArrays hugeBlocks;
    LosslessJpegProbe probe;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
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

    bool readHeader()
    {
        return guarded([this] {
            jpeg_stdio_src(&info, file);
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
            jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
            jpeg_read_header(&info, TRUE);
        });
    }

    bool readProfile()
    {
        JOCTET* data = nullptr;
        unsigned int length = 0;
        if (!guarded([&] { jpeg_read_icc_profile(&info, &data, &length); }))
            return false;
        if (data)
            blocks.iccProfile = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
        std::free(data);
        return true;
    }

    void fillProbe()
    {
        probe.layout.storedSize = QSize(int(info.image_width), int(info.image_height));
        probe.layout.blockSize =
            QSize(info.max_h_samp_factor * DCTSIZE, info.max_v_samp_factor * DCTSIZE);
        probe.layout.orientation = savedOrientation(info);
        probe.colours = coloursOf(info.jpeg_color_space);
        for (int component = 0; component < info.num_components; ++component)
            probe.sampling.append(QSize(info.comp_info[component].h_samp_factor,
                                        info.comp_info[component].v_samp_factor));
        probe.coefficientBytes = blockBytes(info, probe.layout.storedSize);
        probe.progressive = info.progressive_mode;
        probe.arithmetic = info.arith_code;
    }
};

LosslessJpeg::LosslessJpeg(const QString& path) : m_state(std::make_unique<State>())
{
    if (!pathExists(path))
        throw RuntimeError(FileNotFound);
    State& state = *m_state;
    state.file = openRegularFileStream(path);
    if (!state.file)
        throw RuntimeError(pictureOpenErrorNumber(errno));
    // libjpeg asks for 4 KB at a time: read the file in larger steps, a tenth of the system
    // time on a large file.
    state.readBuffer.resize(ReadBufferBytes);
    std::setvbuf(state.file, state.readBuffer.data(), _IOFBF, ReadBufferBytes);
    if (examineJpegFile(path) != JpegShape::Complete)
        throw RuntimeError(InvalidPicture);
    checkDataSuffices(path);
    state.info.err = installJpegErrors(state.errors);
    state.errors.manager.emit_message = onReaderMessage;
    jpeg_create_decompress(&state.info);
    watchBlockArrays(&state.info, &state.hugeBlocks);
    state.progress.progress_monitor = onReaderProgress;
    state.info.progress = &state.progress;
    state.created = true;
    state.blocks.info = &state.info;
    if (!state.readHeader() || !state.readProfile())
        throw RuntimeError(InvalidPicture);
    state.fillProbe();
    state.blocks.orientation = state.probe.layout.orientation;
}

LosslessJpeg::~LosslessJpeg() = default;

const LosslessJpegProbe& LosslessJpeg::probe() const
{
    return m_state->probe;
}

const SourceBlocks& LosslessJpeg::blocks() const
{
    return m_state->blocks;
}

qint64 LosslessJpeg::peakBytes() const
{
    return m_state->probe.coefficientBytes + PieceWriterBytes + ProgramOverheadBytes;
}

void LosslessJpeg::guardMemory() const
{
    guardLosslessPeak(peakBytes(), availableMemoryBytes());
}

void guardLosslessPeak(qint64 peakBytes, qint64 availableBytes)
{
    if (!pictureFitsInMemory(peakBytes, availableBytes))
        throw RuntimeError(OutOfMemory,
                           QStringLiteral("Out of memory: a lossless cut of this picture needs "
                                          "%1 MB. Without Lossless JPG it can be cut.")
                               .arg(megabytes(peakBytes)));
}

void LosslessJpeg::readBlocks()
{
    State& state = *m_state;
    if (state.blocks.arrays)
        return;
    // Where a reader that gave up stands in the file is not known: it is not asked again.
    if (state.readFailed)
        throw RuntimeError(InvalidPicture);
    guardMemory();
    jvirt_barray_ptr* arrays = nullptr;
    if (!state.guarded([&] { arrays = jpeg_read_coefficients(&state.info); }) || !arrays) {
        state.readFailed = true;
        if (state.errors.outOfMemory)
            throw RuntimeError(OutOfMemory);
        raiseDecodingFailure();
    }
    state.blocks.arrays = arrays;
}

void LosslessJpeg::writePiece(const LosslessPiece& piece, const QString& path)
{
    readBlocks();
    writeBlockPiece(m_state->blocks, piece.stored, path);
}

void LosslessJpeg::cut(const BlockGrid& grid, const std::function<QString(qint64 index)>& pathFor)
{
    readBlocks();
    for (qint64 index = 0; index < grid.pieceCount(); ++index) {
        if (stopNowRequested())
            throw DecodingStopped();
        writeBlockPiece(m_state->blocks, grid.piece(index).stored, pathFor(index));
    }
}

} // namespace pantilo
