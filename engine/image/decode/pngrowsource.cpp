/*
 * Decides whether a PNG file can be read a row at a time, and serves its rows. open maps the file,
 * walks every chunk, and reads the header with libpng through openHeader. For a file that is not
 * interlaced, open also inflates the data chunks once through pngDataDecodes, so a damaged file is
 * refused when it is loaded. rewind then starts PngRowReader, or PngDeinterlacer for an interlaced
 * file, and readRows converts each of their rows into the layout format() names. A failed row
 * clears started, so readRows returns false until a rewind succeeds.
 */
#include "engine/image/decode/pngrowsource.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/pagerelease.h"
#include "engine/image/decode/pngdeinterlacer.h"
#include "engine/image/decode/pngrows.h"
#include "engine/platform/mappedfile.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/regularfile.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace pantilo {

namespace {

bool isCritical(const uchar* type)
{
    // The format marks an ancillary chunk with a lowercase first letter of its type (bit 0x20
    // set): "IHDR" is critical, "tEXt" is not.
    return (type[0] & 0x20) == 0;
}

// Walks the chunks: every length inside the file, the checksum of every critical chunk
// right (the decoder refuses a picture whose data chunk fails it), an end chunk.
bool pngChunksComplete(const uchar* data, qint64 size)
{
    // passed(position) tells the releaser how far the walk has gone, so that the pages behind it
    // are let go.
    PageRelease pages(data);
    // The walk starts past the 8-byte signature; each chunk is a 4-byte length, a 4-byte type, its
    // data and a 4-byte checksum, hence the 12.
    qint64 position = 8;
    while (position + 12 <= size) {
        pages.passed(position);
        const quint32 length = qFromBigEndian<quint32>(data + position);
        const uchar* type = data + position + 4;
        // The format caps a length at 2^31−1; the bound keeps the checksum read inside the
        // mapping: a chunk at 100 with length 50 needs 162 bytes.
        if (length > 0x7FFFFFFFu || position + 12 + qint64(length) > size)
            return false;
        if (isCritical(type)) {
            // The checksum covers the type and the data but not the length field, hence type as
            // start and length + 4 bytes.
            const uLong crc = crc32(crc32(0, nullptr, 0), type, uInt(length + 4));
            if (crc != qFromBigEndian<quint32>(type + 4 + length))
                return false;
        }
        // Chunks after the end chunk are never looked at.
        if (std::equal(type, type + 4, "IEND"))
            return true;
        position += 12 + qint64(length);
    }
    // Bytes ran out before an end chunk, as in a file cut short.
    return false;
}

// The data chunks are inflated once when the file is opened, keeping nothing (see
// pngDataDecodes): decoding then cannot fail part way, so that a broken file is reported
// when it is loaded, as a picture decoded whole is, instead of at a piece.

bool hasPngSignature(const uchar* data, qint64 size)
{
    // The size test comes first, so that png_sig_cmp never reads past a mapping shorter than the
    // signature.
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// A row of the file's pixels in the layout of format(): gray rows are the file's bytes,
// colour rows become 32-bit RGB, rows with alpha 32-bit ARGB (gray repeated in each colour).
void convertRow(const uchar* pixels, uchar* row, int width, int channels)
{
    // For 2 to 4 channels the destination holds width 32-bit pixels; only gray copies the file's
    // bytes unchanged.
    auto* to = reinterpret_cast<QRgb*>(row);
    switch (channels) {
    case 1:
        std::memcpy(row, pixels, size_t(width));
        break;
    case 2:
        for (int x = 0; x < width; ++x, pixels += 2)
            to[x] = qRgba(pixels[0], pixels[0], pixels[0], pixels[1]);
        break;
    case 3:
        for (int x = 0; x < width; ++x, pixels += 3)
            to[x] = qRgb(pixels[0], pixels[1], pixels[2]);
        break;
    // Four channels, RGBA: streamable admits only 8-bit files with 1 to 4 channels.
    default:
        for (int x = 0; x < width; ++x, pixels += 4)
            to[x] = qRgba(pixels[0], pixels[1], pixels[2], pixels[3]);
        break;
    }
}

} // namespace

// path holds the native bytes that PngRowReader and the file stream open; sourcePath is the
// QString that PngDeinterlacer takes. channels and interlaced choose the reader and the row
// conversion.
struct PngRowSource::State {
    QString sourcePath;
    QByteArray path;
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    QSize size;
    int channels = 3; // of a streamable file: gray 1, gray and alpha 2, RGB 3, RGBA 4
    bool interlaced = false;
    bool started = false;
    PngRowReader rows;              // a file not interlaced
    PngDeinterlacer passesTogether; // an interlaced one
    QByteArray iccProfile;
    QSize dotsPerMeter;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { close(); }

    void close()
    {
        // Destroying the read struct frees info with it, before the file that libpng reads from is
        // closed.
        if (png)
            png_destroy_read_struct(&png, &info, nullptr);
        png = nullptr;
        info = nullptr;
        if (file)
            std::fclose(file);
        file = nullptr;
        started = false;
    }
    bool openHeader();
    bool readHeader();
};

// Reads the header with libpng; longjmp leaves no object behind in this frame.
bool PngRowSource::State::readHeader()
{
    // libpng's default error handler jumps back here; the function then returns false, and close
    // releases png and file.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    size = QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    // This is the count before any transform: 1 for gray (and palette), 2 gray+alpha, 3 RGB, 4
    // RGBA.
    channels = png_get_channels(png, info);
    interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

bool PngRowSource::State::openHeader()
{
    close();
    file = openRegularFileStream(path);
    if (!file)
        return false;
    // The empty callback silences warnings; errors keep libpng's default handler, which jumps to
    // readHeader's setjmp.
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                 [](png_structp, png_const_charp) {});
    info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        return false;
    // Lifts libpng's default limit of 1,000,000 pixels a side to the largest the format allows,
    // which also keeps the int casts in readHeader in range.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    return readHeader();
}

PngRowSource::PngRowSource(const QString& path) : m_state(std::make_unique<State>())
{
    m_state->sourcePath = path;
    m_state->path = nativePath(path);
}

PngRowSource::~PngRowSource() = default;

std::unique_ptr<PngRowSource> PngRowSource::openHeader(const QString& path)
{
    std::unique_ptr<PngRowSource> source(new PngRowSource(path));
    State& state = *source->m_state;
    if (!state.openHeader())
        return nullptr;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // png_read_info has parsed every chunk before the first data chunk, so iCCP and pHYs are
    // already known; libpng hands the profile over inflated.
    if (png_get_iCCP(state.png, state.info, &name, &compression, &profile, &profileLength)
        && profile)
        state.iccProfile = QByteArray(reinterpret_cast<const char*>(profile), profileLength);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    // A pHYs chunk in unknown units gives only an aspect ratio and leaves dotsPerMeter invalid.
    if (png_get_pHYs(state.png, state.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER)
        state.dotsPerMeter = QSize(int(x), int(y));
    state.started = true;
    return source;
}

// An 8-bit gray or RGB file with a colour key (tRNS) returns false, as do palette and 16-bit
// files; 8-bit RGBA or gray+alpha returns true.
bool PngRowSource::streamable() const
{
    png_structp png = m_state->png;
    png_infop info = m_state->info;
    const int colourType = png_get_color_type(png, info);
    const bool ownColours = colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_GRAY;
    const bool withAlpha =
        colourType == PNG_COLOR_TYPE_RGB_ALPHA || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    return png_get_bit_depth(png, info) == 8
           && ((ownColours && !png_get_valid(png, info, PNG_INFO_tRNS)) || withAlpha);
}

std::unique_ptr<PngRowSource> PngRowSource::open(const QString& path)
{
    const MappedFile file(path);
    const qint64 fileSize = file.size();
    const uchar* data = file.data();
    // A file that is not PNG gives null, leaving it to other decoders; past this point a damaged
    // PNG file raises instead.
    if (!data || !hasPngSignature(data, fileSize))
        return nullptr;
    if (!pngChunksComplete(data, fileSize) || file.truncated())
        throw RuntimeError(InvalidPicture);
    std::unique_ptr<PngRowSource> source = openHeader(path);
    if (!source)
        throw RuntimeError(InvalidPicture);
    // A valid PNG file that cannot be streamed also gives null, only after its chunks have passed
    // the walk.
    if (!source->streamable())
        return nullptr;
    // An interlaced file is put together whole when it is first rewound, before any piece,
    // in the temporary folder: refused at once when that cannot hold it.
    if (source->m_state->interlaced) {
        const QStorageInfo temporary(QDir::tempPath());
        // The unfiltered pixels at channels bytes each: a 10000 × 8000 RGB file needs 240,000,000
        // bytes. Storage that reports itself invalid skips the test.
        const qint64 storedBytes =
            qint64(source->size().width()) * source->size().height() * source->m_state->channels;
        if (temporary.isValid() && temporary.bytesAvailable() < storedBytes)
            throw RuntimeError(DiskFull);
        return source;
    }
    const QSize size = source->size();
    // The filter byte is included: a 1000-pixel RGBA row is 1 + 4000 bytes.
    const qint64 rowBytes = 1 + qint64(size.width()) * source->m_state->channels;
    if (!pngDataDecodes(data, fileSize, rowBytes, size.height()) || file.truncated())
        throw RuntimeError(InvalidPicture);
    return source;
}

QSize PngRowSource::size() const
{
    return m_state->size;
}

QImage::Format PngRowSource::format() const
{
    switch (m_state->channels) {
    case 1:
        return QImage::Format_Grayscale8;
    case 3:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_ARGB32;
    }
}

QByteArray PngRowSource::iccProfile() const
{
    return m_state->iccProfile;
}

QSize PngRowSource::dotsPerMeter() const
{
    return m_state->dotsPerMeter;
}

bool PngRowSource::rewind()
{
    State& state = *m_state;
    // A file that cannot be opened again leaves started false, and readRows then reads nothing.
    state.started = state.interlaced
                        ? state.passesTogether.start(state.sourcePath, state.size.width(),
                                                     state.size.height(), state.channels)
                        : state.rows.start(state.path, state.size.width(), state.channels);
    return state.started;
}

bool PngRowSource::readRows(uchar* const* rows, int count)
{
    State& state = *m_state;
    // The loop stops after count rows or at the first row that fails, leaving the rest of rows
    // unwritten.
    for (int row = 0; row < count && state.started; ++row) {
        const uchar* pixels =
            state.interlaced ? state.passesTogether.nextRow() : state.rows.nextRow();
        state.started = pixels != nullptr;
        if (!pixels)
            break;
        // rows[row] must hold width bytes for gray, otherwise width × 4.
        convertRow(pixels, rows[row], state.size.width(), state.channels);
    }
    return state.started;
}

QByteArray pngColourChunks(const QString& path)
{
    const MappedFile file(path);
    const qint64 size = file.size();
    const uchar* data = file.data();
    if (!data || !hasPngSignature(data, size))
        return {};
    QByteArray chunks;
    // They come before the data, as the format requires.
    for (qint64 position = 8; position + 12 <= size;) {
        // The length is taken as qint64, so position + 12 + length cannot overflow.
        const qint64 length = qFromBigEndian<quint32>(data + position);
        const auto* type = reinterpret_cast<const char*>(data + position + 4);
        if (position + 12 + length > size || std::memcmp(type, "IDAT", 4) == 0)
            break;
        if (std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "cHRM", 4) == 0
            || std::memcmp(type, "sRGB", 4) == 0)
            chunks.append(reinterpret_cast<const char*>(data + position), 12 + length);
        position += 12 + length;
    }
    return file.truncated() ? QByteArray() : chunks;
}

QByteArray pngIccProfile(const QString& path)
{
    // Goes through openHeader alone, so palette and 16-bit files that open refuses still yield
    // their profile.
    const std::unique_ptr<PngRowSource> source = PngRowSource::openHeader(path);
    return source ? source->iccProfile() : QByteArray();
}

} // namespace pantilo
