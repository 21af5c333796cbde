/*
 * Streams the first picture of a TIFF file row by row through libtiff, for 8-bit contiguous gray,
 * RGB and CMYK samples only. open checks the format sniff, opens the file with quiet handlers and
 * an allocation cap, and classifies the samples into a Kind. It records the size, tiling, ICC
 * profile and resolution in the private State. rewind must run before readRows: it sizes the
 * buffers and sets started, and readRows clears started on the first row it cannot give. Stripped
 * files are read one scanline at a time into stored; tiled files decode a whole row of tiles into
 * stored and serve rows from it until y leaves that band.
 */
#include "engine/image/decode/tiffrowsource.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/inklevels.h"
#include "engine/image/formats/inputformats.h"
#include "engine/platform/nativepath.h"
#include "engine/platform/regularfile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace pantilo {

namespace {

// The sample layouts that can be streamed; Unsupported makes open return null.
enum class Kind { Unsupported, Gray, Rgb, Cmyk };

// Quiet: a damaged file is reported by the program, not on the terminal.
int silentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    // A non-zero return keeps libtiff from passing the message on to its global handlers as well.
    return 1;
}

// A single allocation libtiff may make for a file (a strip or a tile of raw data): a file
// that asks for more is refused rather than taking the machine's memory.
constexpr tmsize_t MaxTiffAllocation = 256 * 1024 * 1024;

// Returns null when the path cannot be opened as a regular file or libtiff refuses it. On success
// the TIFF handle owns fd and closes it in TIFFClose; on failure the descriptor is closed here.
// The options are freed on both paths.
TIFF* openTiff(const QString& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, silentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silentHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxTiffAllocation);
    // "m": read, not mapped, so that the file's pages are not counted as the program's.
    TIFF* tiff = TIFFFdOpenExt(fd, nativePath(path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        ::close(fd);
    return tiff;
}

// Falls back to libtiff's default for the tag; value stays zero when there is neither, so a
// missing width or tile size reads as 0.
template <typename T> T field(TIFF* tiff, ttag_t tag)
{
    T value{};
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// Every streamed kind needs 8 bits, contiguous samples, unsigned integers and a photometric tag
// that is actually present. For example, RGB with an alpha sample has 4 samples, so it falls
// through to Unsupported; CMYK must also declare the CMYK ink set.
Kind kindOf(TIFF* tiff)
{
    const auto bits = field<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE);
    const auto samples = field<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL);
    const auto planar = field<uint16_t>(tiff, TIFFTAG_PLANARCONFIG);
    const auto sampleFormat = field<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT);
    uint16_t photometric = 0;
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT
        || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return Kind::Unsupported;
    if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1)
        return Kind::Gray;
    if (photometric == PHOTOMETRIC_RGB && samples == 3)
        return Kind::Rgb;
    if (photometric == PHOTOMETRIC_SEPARATED && samples == 4
        && field<uint16_t>(tiff, TIFFTAG_INKSET) == INKSET_CMYK)
        return Kind::Cmyk;
    return Kind::Unsupported;
}

// Bytes per stored pixel, with Unsupported counted as 4; a source that open hands out never has
// that kind.
int samplesOf(Kind kind)
{
    return kind == Kind::Gray ? 1 : kind == Kind::Rgb ? 3 : 4;
}

} // namespace

struct TiffRowSource::State {
    TIFF* tiff = nullptr;
    Kind kind = Kind::Unsupported;
    QSize size;
    bool tiled = false;
    int tileWidth = 0;
    int tileHeight = 0;
    // The next picture row readRows gives; rows are only handed out in order from 0.
    int nextRow = 0;
    // Set by rewind and cleared by a failed row or a read past the bottom. After that, readRows
    // keeps returning false until the next rewind.
    bool started = false;
    std::vector<uchar> stored; // stripped: one scanline; tiled: a row of tiles
    std::vector<uchar> tile;   // tiled: one tile as stored
    int tileRowTop = -1;       // the picture's row of the row of tiles in stored
    QByteArray iccProfile;
    QSize dotsPerMeter;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (tiff)
            TIFFClose(tiff);
    }

    // Widened before multiplying; open caps width at INT_MAX / 4, and the result also serves as a
    // byte offset into stored.
    qsizetype rowBytes() const { return qsizetype(size.width()) * samplesOf(kind); }
    void readDescription();
    const uchar* storedRow(int y);
    bool readTileRow(int top);
};

// Copies the profile bytes out of libtiff's tag into iccProfile and converts the resolution to
// dots per metre. Example: 300 per inch gives 300 / 0.0254 ≈ 11811. Any other unit leaves
// dotsPerMeter empty.
void TiffRowSource::State::readDescription()
{
    uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
        iccProfile = QByteArray(static_cast<const char*>(profile), qsizetype(profileLength));
    float x = 0;
    float y = 0;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x)
        && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) {
        const auto unit = field<uint16_t>(tiff, TIFFTAG_RESOLUTIONUNIT);
        // As the whole-picture decoder reads them: per centimetre or per inch.
        if (unit == RESUNIT_CENTIMETER)
            dotsPerMeter = QSize(qRound(x * 100), qRound(y * 100));
        else if (unit == RESUNIT_INCH)
            dotsPerMeter = QSize(qRound(x / 0.0254), qRound(y / 0.0254));
    }
}

// Decodes the row of tiles that begins at top into stored, each tile's rows in place.
bool TiffRowSource::State::readTileRow(int top)
{
    const int samples = samplesOf(kind);
    // The bottom row of tiles may reach past the picture, so only real rows are copied: height 100
    // with 64-row tiles copies 36 rows for top 64.
    const int rows = std::min(tileHeight, size.height() - top);
    for (int x = 0; x < size.width(); x += tileWidth) {
        // Decodes the whole tile at (x, top) into tile at full tile size.
        if (TIFFReadTile(tiff, tile.data(), uint32_t(x), uint32_t(top), 0, 0) < 0)
            return false;
        // The right-hand tile is cut to the picture, while the source step stays tileWidth.
        // Example: width 100 with 64-wide tiles copies 36 pixels from x 64.
        const size_t bytes = size_t(std::min(tileWidth, size.width() - x)) * size_t(samples);
        for (int row = 0; row < rows; ++row)
            std::memcpy(stored.data() + row * rowBytes() + qsizetype(x) * samples,
                        tile.data() + size_t(row) * size_t(tileWidth) * size_t(samples), bytes);
    }
    // Set only after every tile in the row has decoded, so a failure leaves tileRowTop at -1 and
    // the next request decodes again.
    tileRowTop = top;
    return true;
}

// Row y as stored; null when it cannot be decoded.
const uchar* TiffRowSource::State::storedRow(int y)
{
    // Stripped files reuse stored for every scanline, so each call overwrites the row returned
    // before.
    if (!tiled)
        return TIFFReadScanline(tiff, stored.data(), uint32_t(y), 0) < 0 ? nullptr : stored.data();
    // The band marker is cleared before decoding, so a failed decode never leaves a stale band
    // marked valid. y / tileHeight * tileHeight rounds down to the band top: y 130 with 64-row
    // tiles reads the band starting at row 128.
    if (tileRowTop < 0 || y < tileRowTop || y >= tileRowTop + tileHeight) {
        tileRowTop = -1;
        if (!readTileRow(y / tileHeight * tileHeight))
            return nullptr;
    }
    return stored.data() + (y - tileRowTop) * rowBytes();
}

TiffRowSource::TiffRowSource() : m_state(std::make_unique<State>()) {}

TiffRowSource::~TiffRowSource() = default;

// A file that is not TIFF, or is not a supported kind, gives null before any buffer exists. A file
// libtiff refuses, or one with sizes out of range, throws. The buffers are left for rewind.
std::unique_ptr<TiffRowSource> TiffRowSource::open(const QString& path)
{
    if (sniffInputFormat(path) != InputFormat::Tiff)
        return nullptr;
    std::unique_ptr<TiffRowSource> source(new TiffRowSource());
    State& state = *source->m_state;
    state.tiff = openTiff(path);
    if (!state.tiff)
        throw RuntimeError(InvalidPicture);
    state.kind = kindOf(state.tiff);
    const auto width = field<uint32_t>(state.tiff, TIFFTAG_IMAGEWIDTH);
    const auto height = field<uint32_t>(state.tiff, TIFFTAG_IMAGELENGTH);
    // Unsupported files return null before their sizes are checked; State's destructor closes the
    // handle.
    if (state.kind == Kind::Unsupported)
        return nullptr;
    // A width of at most INT_MAX / 4 keeps a row of four-byte pixels within int range.
    if (width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX)
        throw RuntimeError(InvalidPicture);
    state.size = QSize(int(width), int(height));
    state.tiled = TIFFIsTiled(state.tiff);
    if (state.tiled) {
        state.tileWidth = int(field<uint32_t>(state.tiff, TIFFTAG_TILEWIDTH));
        state.tileHeight = int(field<uint32_t>(state.tiff, TIFFTAG_TILELENGTH));
        // A zero tile width would make readTileRow loop forever, and a zero height would divide by
        // zero in storedRow.
        if (state.tileWidth <= 0 || state.tileHeight <= 0 || TIFFTileSize(state.tiff) <= 0)
            throw RuntimeError(InvalidPicture);
    }
    state.readDescription();
    return source;
}

bool TiffRowSource::convertsInks() const
{
    return m_state->kind == Kind::Cmyk;
}

QSize TiffRowSource::size() const
{
    return m_state->size;
}

QImage::Format TiffRowSource::format() const
{
    return m_state->kind == Kind::Gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
}

QByteArray TiffRowSource::iccProfile() const
{
    return m_state->iccProfile;
}

// Matches what rewind allocates: one scanline, or a band of tileHeight rows plus one raw tile.
qint64 TiffRowSource::heldBytes() const
{
    const State& state = *m_state;
    if (!state.tiled)
        return state.rowBytes();
    return qint64(state.tileHeight) * state.rowBytes() + TIFFTileSize(state.tiff);
}

QSize TiffRowSource::dotsPerMeter() const
{
    return m_state->dotsPerMeter;
}

bool TiffRowSource::rewind()
{
    State& state = *m_state;
    // A scanline above the last one read makes libtiff start its strip over.
    state.nextRow = 0;
    state.tileRowTop = -1;
    try {
        // A bad_alloc from either resize becomes a false return rather than an exception.
        state.stored.resize(
            size_t(state.tiled ? qint64(state.tileHeight) * state.rowBytes() : state.rowBytes()));
        state.tile.resize(state.tiled ? size_t(TIFFTileSize(state.tiff)) : 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    state.started = true;
    return true;
}

// Writes count rows from nextRow on, converted to format(): gray is copied, while RGB and CMYK
// become one QRgb per pixel. Rows after the first failure are left untouched.
bool TiffRowSource::readRows(uchar* const* rows, int count)
{
    State& state = *m_state;
    const int width = state.size.width();
    for (int row = 0; row < count && state.started; ++row) {
        const uchar* pixels =
            state.nextRow < state.size.height() ? state.storedRow(state.nextRow) : nullptr;
        state.started = pixels != nullptr;
        if (!pixels)
            break;
        ++state.nextRow;
        auto* to = reinterpret_cast<QRgb*>(rows[row]);
        switch (state.kind) {
        case Kind::Gray:
            std::memcpy(rows[row], pixels, size_t(width));
            break;
        case Kind::Rgb:
            for (int x = 0; x < width; ++x, pixels += 3)
                to[x] = qRgb(pixels[0], pixels[1], pixels[2]);
            break;
        // Only Cmyk reaches here, since Unsupported files are never opened.
        default:
            for (int x = 0; x < width; ++x, pixels += 4)
                to[x] = rgbOfInks(pixels);
        }
    }
    return state.started;
}

} // namespace pantilo
