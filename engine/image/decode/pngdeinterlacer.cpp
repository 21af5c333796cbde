#include "engine/image/decode/pngdeinterlacer.h"

#include "engine/platform/regularfile.h"
#include "engine/platform/stopnow.h"

#include <QTemporaryFile>

#include <cstdio>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace pantilo {

namespace {

// Writes or reads a whole row at offset; false when the system does less.
bool writeRow(int fd, const uchar* row, size_t bytes, off_t offset)
{
    return ::pwrite(fd, row, bytes, offset) == ssize_t(bytes);
}

bool readRow(int fd, uchar* row, size_t bytes, off_t offset)
{
    return ::pread(fd, row, bytes, offset) == ssize_t(bytes);
}

// Reads the header and puts the passes together in the temporary file at fd: around each
// row of a pass the row is read back, so that libpng adds the pass's pixels to those of the
// passes before. Plain data only in this frame: libpng leaves a failure by longjmp.
bool decodePasses(png_structp png, png_infop info, std::FILE* file, int fd, size_t rowBytes,
                  uchar* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // As long as the picture from the start, holes reading as zeros: a pass reads back
    // rows that no pass before it wrote.
    if (png_get_rowbytes(png, info) != rowBytes
        || ::ftruncate(fd, off_t(height) * off_t(rowBytes)) != 0)
        return false;
    // libpng sees every row in every pass, as it deinterlaces; rows of other passes cost
    // nothing.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (stopNowRequested())
                return false;
            if (!PNG_ROW_IN_INTERLACE_PASS(y, pass) || PNG_PASS_COLS(width, pass) == 0) {
                png_read_row(png, nullptr, nullptr);
                continue;
            }
            const off_t offset = off_t(y) * off_t(rowBytes);
            if (!readRow(fd, row, rowBytes, offset))
                return false;
            png_read_row(png, row, nullptr);
            if (!writeRow(fd, row, rowBytes, offset))
                return false;
        }
    }
    return true;
}

} // namespace

struct PngDeinterlacer::State {
    QTemporaryFile rowsFile;
    bool decoded = false;
    size_t rowBytes = 0;
    qint64 height = 0;
    qint64 nextRow = 0;
    std::vector<uchar> row;

    bool decode(const QString& path);
};

bool PngDeinterlacer::State::decode(const QString& path)
{
    std::FILE* file = openRegularFileStream(path);
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                             [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png)
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    const bool decodedWhole =
        info && rowsFile.open()
        && decodePasses(png, info, file, rowsFile.handle(), rowBytes, row.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return decodedWhole;
}

PngDeinterlacer::PngDeinterlacer() = default;
PngDeinterlacer::~PngDeinterlacer() = default;

bool PngDeinterlacer::start(const QString& path, int width, int height, int pixelBytes)
{
    if (!m_state || !m_state->decoded) {
        m_state = std::make_unique<State>();
        State& state = *m_state;
        state.rowBytes = size_t(width) * size_t(pixelBytes);
        state.height = height;
        state.row.resize(state.rowBytes);
        state.decoded = state.decode(path);
        if (!state.decoded)
            return false;
    }
    m_state->nextRow = 0;
    return true;
}

const uchar* PngDeinterlacer::nextRow()
{
    if (!m_state || !m_state->decoded || m_state->nextRow >= m_state->height)
        return nullptr;
    State& state = *m_state;
    const off_t offset = off_t(state.nextRow) * off_t(state.rowBytes);
    if (!readRow(state.rowsFile.handle(), state.row.data(), state.rowBytes, offset))
        return nullptr;
    ++state.nextRow;
    return state.row.data();
}

} // namespace pantilo
