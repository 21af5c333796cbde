/*
 * Encodes image rows as a PNG through libpng and writes the encoded bytes into a PendingFile,
 * which gets its name only when commit succeeds. The constructor opens the file, creates libpng's
 * write and info structures and writes the header. writeRows hands each batch of row pointers to
 * libpng, and commit writes the end of the stream and then names the file. Each libpng call that
 * can fail sits in a small function with its own setjmp, so a failure comes back as false. fail()
 * then discards the file and throws the kept write error, or invalid picture when there is none.
 */
#include "engine/join/pngrowstream.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/platform/atomicfile.h"

#include <png.h>

#include <csetjmp>
#include <optional>
#include <vector>

namespace pantilo {

// libpng leaves a failing call by longjmp to the setjmp of the call that made it; no C++
// object with a destructor lives between the two, and an error of the file's writes is kept
// here and raised once libpng has left.
struct PngRowStream::State {
    PendingFile file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Set by writeToFile just before png_error jumps out, so fail() can raise the file's own error
    // instead of the generic one.
    std::optional<RuntimeError> writeError;
    // Row pointers of the current batch; the vector is reused across writeRows calls, and resize
    // keeps the capacity it already has.
    std::vector<png_bytep> rows;

    // Runs also when the constructor throws through fail(), because m_state is already built by
    // then, so the libpng structures are freed on every path.
    ~State() { png_destroy_write_struct(&png, &info); }
};

namespace {

// libpng's write callback: the state comes from the io pointer that startPng registers. A
// RuntimeError is caught and stored, then png_error longjmps out, so no C++ exception passes
// through libpng's frames.
void writeToFile(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<PngRowStream::State*>(png_get_io_ptr(png));
    try {
        state->file.write(reinterpret_cast<const char*>(data), qint64(length));
    } catch (const RuntimeError& error) {
        state->writeError = error;
        png_error(png, "write failed");
    }
}

// libpng takes a flush callback, but nothing is buffered here; the file reaches the disk when it
// is committed.
void flushNothing(png_structp) {}

// Grayscale8 becomes gray and ARGB32 becomes RGBA. Every other format is written as 3-channel RGB,
// and the filler set in describeMemoryLayout drops the fourth byte.
int colourTypeOf(QImage::Format format)
{
    if (format == QImage::Format_Grayscale8)
        return PNG_COLOR_TYPE_GRAY;
    return format == QImage::Format_ARGB32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

// How 32-bit pixels lie in memory (B, G, R, A on a little-endian machine) against the
// file's R, G, B, A.
void describeMemoryLayout(png_structp png, QImage::Format format)
{
    if (format == QImage::Format_Grayscale8)
        return;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // A 0xAARRGGBB pixel lies in memory as B, G, R, A. The BGR swap gives R, G, B, and for
    // non-alpha formats the filler after the colour bytes is stripped.
    png_set_bgr(png);
    if (format != QImage::Format_ARGB32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    // In big-endian memory the pixel lies as A, R, G, B: the alpha moves to the end, or a leading
    // filler byte is skipped.
    if (format == QImage::Format_ARGB32)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
}

bool startPng(PngRowStream::State* state, QSize size, QImage::Format format,
              const QByteArray* iccProfile)
{
    // A png_error raised by any call below returns here, and the function reports false.
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_set_write_fn(state->png, state, writeToFile, flushNothing);
    png_set_compression_level(state->png, 1); // speed over the last per cent of size
    png_set_compression_buffer_size(state->png, 256 * 1024);
    png_set_filter(state->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(state->png, state->info, png_uint_32(size.width()), png_uint_32(size.height()), 8,
                 colourTypeOf(format), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The profile is embedded only when profileFitsPixels accepts it for gray or colour pixels, as
    // the format requires.
    if (!iccProfile->isEmpty()
        && profileFitsPixels(*iccProfile, format == QImage::Format_Grayscale8))
        png_set_iCCP(state->png, state->info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(iccProfile->constData()),
                     png_uint_32(iccProfile->size()));
    png_write_info(state->png, state->info);
    describeMemoryLayout(state->png, format);
    return true;
}

bool writePngRows(PngRowStream::State* state, int count)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_write_rows(state->png, state->rows.data(), png_uint_32(count));
    return true;
}

bool finishPng(PngRowStream::State* state)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_write_end(state->png, nullptr);
    return true;
}

} // namespace

PngRowStream::PngRowStream(const QString& folder, QSize size, QImage::Format format,
                           const QByteArray& iccProfile)
    : m_state(std::make_unique<State>())
{
    m_state->file.open(folder);
    m_state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (m_state->png)
        m_state->info = png_create_info_struct(m_state->png);
    // When png creation fails, info stays null, so this single test covers both creation failures
    // as well as a failing start.
    if (!m_state->info || !startPng(m_state.get(), size, format, &iccProfile))
        fail();
}

PngRowStream::~PngRowStream() = default;

void PngRowStream::writeRows(const uchar* first, qsizetype stride, int count)
{
    // Each pointer is first + row × stride, computed in qsizetype; with a stride of 4000, row 2
    // starts 8000 bytes after first.
    m_state->rows.resize(size_t(count));
    for (int row = 0; row < count; ++row)
        m_state->rows[size_t(row)] = const_cast<png_bytep>(first + row * stride);
    if (!writePngRows(m_state.get(), count))
        fail();
}

void PngRowStream::commit(const QString& path)
{
    // The PNG must be finished before the file is named, or a truncated stream would appear under
    // path.
    if (!finishPng(m_state.get()))
        fail();
    m_state->file.commit(path);
}

void PngRowStream::fail()
{
    // The file is discarded before throwing, so no failure leaves a file behind. A kept write
    // error takes precedence over InvalidPicture.
    m_state->file.discard();
    if (m_state->writeError)
        throw *m_state->writeError;
    throw RuntimeError(InvalidPicture);
}

} // namespace pantilo
