#include "engine/image/decode/jpegrowsource.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/jpegshape.h"
#include "engine/image/decode/inklevels.h"
#include "engine/image/jpegerrors.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"
#include "engine/platform/stopnow.h"

#include <QFile>

#include <cstdlib>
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

// More scans than any encoder writes (a progressive file of the usual kind has ten, an
// optimising encoder a few dozen): each scan passes over every block of the picture, so a
// file of a few megabytes with thousands of tiny scans keeps the decoder busy for hours.
constexpr int MaxJpegScans = 500;

// Looked at by libjpeg once per row of blocks while it reads a file of several scans, and
// once per row handed out: gives up on a file of too many scans, and when the work in hand
// is to stop now.
void onDecoderProgress(j_common_ptr info)
{
    const bool tooManyScans =
        info->is_decompressor
        && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxJpegScans;
    if (tooManyScans || stopNowRequested()) {
        info->err->msg_code = 0; // not a lack of memory
        leaveJpegCodec(info);
    }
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

// Adobe stores CMYK inverted.
void cmykRowToRgb32(const uchar* cmyk, int width, QRgb* out)
{
    for (int x = 0; x < width; ++x, cmyk += 4)
        out[x] = rgbOfInvertedInks(cmyk);
}

// The profile is read from a header kept in memory; longjmp leaves no object behind.
bool readIccProfile(jpeg_decompress_struct* info, JpegErrors* errors, QByteArray* profile)
{
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (setjmp(errors->jump))
        return false;
    if (jpeg_read_icc_profile(info, &data, &length) && data) {
        *profile = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
        std::free(data);
    }
    return true;
}

// Reads only the header, up to the first scan, and the profile in it.
bool headerIccProfile(jpeg_decompress_struct* info, JpegErrors* errors, FILE* file,
                      QByteArray* profile)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_stdio_src(info, file);
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(info, TRUE);
    return readIccProfile(info, errors, profile);
}

} // namespace

struct JpegRowSource::State {
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress{};
    FILE* file = nullptr;
    bool created = false;
    bool started = false;
    Output output = Output::Unsupported;
    QByteArray iccProfile;
    std::vector<uchar> scratch; // one CMYK row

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

    bool openHeader()
    {
        return guarded([this] {
            jpeg_stdio_src(&info, file);
            jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
            jpeg_read_header(&info, TRUE);
            output = outputFor(info.jpeg_color_space);
            info.out_color_space = output == Output::Rgb    ? JCS_EXT_BGRA
                                   : output == Output::Gray ? JCS_GRAYSCALE
                                                            : JCS_CMYK;
        });
    }
};

JpegRowSource::JpegRowSource(const QString& path) : m_state(std::make_unique<State>())
{
    if (!pathExists(path))
        throw RuntimeError(FileNotFound);
    if (examineJpegFile(path) != JpegShape::Complete)
        throw RuntimeError(InvalidPicture);
    State& state = *m_state;
    state.file = openRegularFileStream(path);
    if (!state.file)
        throw RuntimeError(PathFileAccessError);
    state.info.err = installJpegErrors(state.errors);
    state.errors.manager.emit_message = onDecoderMessage;
    jpeg_create_decompress(&state.info);
    state.progress.progress_monitor = onDecoderProgress;
    state.info.progress = &state.progress;
    state.created = true;
    if (!state.openHeader() || !readIccProfile(&state.info, &state.errors, &state.iccProfile))
        throw RuntimeError(InvalidPicture);
}

JpegRowSource::~JpegRowSource() = default;

bool JpegRowSource::streamable() const
{
    return m_state->output != Output::Unsupported;
}

bool JpegRowSource::convertsInks() const
{
    return m_state->output == Output::Cmyk;
}

QSize JpegRowSource::size() const
{
    return QSize(int(m_state->info.image_width), int(m_state->info.image_height));
}

QImage::Format JpegRowSource::format() const
{
    return m_state->output == Output::Gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
}

QByteArray JpegRowSource::iccProfile() const
{
    return m_state->iccProfile;
}

qint64 coefficientBufferBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    qint64 blocks = 0;
    for (int component = 0; component < info.num_components; ++component) {
        const jpeg_component_info& shape = info.comp_info[component];
        blocks += qint64(shape.width_in_blocks + 1) * qint64(shape.height_in_blocks + 1);
    }
    return blocks * DCTSIZE2 * qint64(sizeof(JCOEF));
}

qint64 JpegRowSource::heldBytes() const
{
    // A file of several scans is decoded into its coefficients whole before the first row.
    return coefficientBufferBytes(m_state->info);
}

bool JpegRowSource::rewind()
{
    State& state = *m_state;
    jpeg_abort_decompress(&state.info); // back to the start state, whatever was read
    state.started = false;
    std::rewind(state.file);
    if (!state.openHeader() || !state.guarded([&] { jpeg_start_decompress(&state.info); }))
        return false;
    state.scratch.resize(size_t(state.info.output_width) * 4);
    state.started = true;
    return true;
}

bool JpegRowSource::readRows(uchar* const* rows, int count)
{
    State& state = *m_state;
    if (!state.started)
        return false;
    uchar* scratchRow = state.scratch.data();
    const bool cmyk = state.output == Output::Cmyk;
    const bool ok = state.guarded([&] {
        int done = 0;
        while (done < count) {
            JSAMPARRAY target = cmyk ? &scratchRow : const_cast<JSAMPARRAY>(rows + done);
            const JDIMENSION read =
                jpeg_read_scanlines(&state.info, target, cmyk ? 1 : JDIMENSION(count - done));
            if (read == 0) // cannot happen with a file source, but never loop forever
                ERREXIT(&state.info, JERR_INPUT_EOF);
            if (cmyk)
                cmykRowToRgb32(scratchRow, int(state.info.output_width),
                               reinterpret_cast<QRgb*>(rows[done]));
            done += int(read);
        }
    });
    state.started = ok; // where the decoder stands in the file is no longer known
    return ok;
}

QByteArray jpegIccProfile(const QString& path)
{
    FILE* file = openRegularFileStream(path);
    if (!file)
        return {};
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = installJpegErrors(errors);
    jpeg_create_decompress(&info);
    QByteArray profile;
    if (!headerIccProfile(&info, &errors, file, &profile))
        profile.clear();
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return profile;
}

} // namespace pantilo
