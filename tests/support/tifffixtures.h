/*
 * Writes TIFF test files through libtiff. write() opens the file and setTags() fixes size,
 * samples, bit depth, planar layout, photometric, compression and resolution. Then writeStrips()
 * or writeTiles() fills the data, depending on whether rowsPerStrip is positive. Both take every
 * row from storedRow(), which takes each sample's value from everyPixel, from the flat zero or
 * from the position pattern of sampleAt(), so a decoder test can rebuild any expected sample from
 * the same Layout.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <vector>

// TIFF files of the kinds the streaming decoder meets, written with libtiff directly so that
// layouts Qt does not write (CMYK, tiles, deflate strips of any height) can be had too.
namespace tifffixture {

enum class Kind { Gray, Rgb, Cmyk, Rgba, RgbPlanes, Gray16 };

// Settings for one file. tileSize counts only when rowsPerStrip is 0 or less, and everyPixel is
// indexed by sample, so it needs one value per sample of the kind.
struct Layout {
    Kind kind = Kind::Rgb;
    int compression = COMPRESSION_ADOBE_DEFLATE;
    int rowsPerStrip = 16; // 0: tiled
    int tileSize = 16;
    bool flat = false; // every sample 0, as a scan's margin or a rendering's background
    std::vector<uchar> everyPixel = {}; // when given: the samples of every pixel
};

// Cmyk and Rgba fall through to the default and take 4 samples.
inline int samplesOf(Kind kind)
{
    switch (kind) {
    case Kind::Gray:
    case Kind::Gray16:
        return 1;
    case Kind::Rgb:
    case Kind::RgbPlanes:
        return 3;
    default:
        return 4;
    }
}

// The sample s of pixel x, y of a picture whose samples all differ with their position.
inline uint16_t sampleAt(int x, int y, int s)
{
    // The x*y term taken mod 29 keeps the pattern from being purely linear; for example x=2, y=3,
    // s=1 gives (14+39+50+6)%256 = 109.
    return uint16_t((x * 7 + y * 13 + s * 50 + (x * y) % 29) % 256);
}

inline void setTags(TIFF* tiff, int width, int height, const Layout& layout)
{
    const int samples = samplesOf(layout.kind);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.kind == Kind::Gray16 ? 16 : 8));
    TIFFSetField(
        tiff, TIFFTAG_PLANARCONFIG,
        uint16_t(layout.kind == Kind::RgbPlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    const bool gray = layout.kind == Kind::Gray || layout.kind == Kind::Gray16;
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 uint16_t(gray                        ? PHOTOMETRIC_MINISBLACK
                          : layout.kind == Kind::Cmyk ? PHOTOMETRIC_SEPARATED
                                                      : PHOTOMETRIC_RGB));
    if (layout.kind == Kind::Rgba) {
        // Rgba marks its fourth sample as unassociated alpha, and libtiff takes the count together
        // with a pointer to the array.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(layout.compression));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 150.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    // Either strip rows or tile sizes are set, never both, because the tags present decide whether
    // libtiff lays the file out in strips or in tiles.
    if (layout.rowsPerStrip > 0) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(layout.rowsPerStrip));
    } else {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(layout.tileSize));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(layout.tileSize));
    }
}

// Row y of the picture as stored (sample s of a plane only, for planes).
inline std::vector<uchar> storedRow(int width, int y, const Layout& layout, int plane = -1)
{
    const int samples = plane >= 0 ? 1 : samplesOf(layout.kind);
    const int bytes = layout.kind == Kind::Gray16 ? 2 : 1;
    // For Gray16 the row takes two bytes per sample; there is one sample per pixel, so the 16-bit
    // store indexes by x alone.
    std::vector<uchar> row(size_t(width * samples * bytes));
    for (int x = 0; x < width; ++x)
        for (int s = 0; s < samples; ++s) {
            const int sample = plane >= 0 ? plane : s;
            const uint16_t value = !layout.everyPixel.empty() ? layout.everyPixel[size_t(sample)]
                                   : layout.flat              ? 0
                                                              : sampleAt(x, y, sample);
            if (bytes == 2)
                reinterpret_cast<uint16_t*>(row.data())[x] = uint16_t(value * 257);
            else
                row[size_t(x * samples + s)] = uchar(value);
        }
    return row;
}

inline bool writeTiles(TIFF* tiff, int width, int height, const Layout& layout)
{
    const int samples = samplesOf(layout.kind);
    const int side = layout.tileSize;
    // One tile buffer is reused and cleared to zero each time, so the parts of an edge tile beyond
    // the picture stay 0.
    std::vector<uchar> tile(size_t(side * side * samples));
    for (int top = 0; top < height; top += side)
        for (int left = 0; left < width; left += side) {
            std::fill(tile.begin(), tile.end(), uchar(0));
            for (int y = top; y < std::min(height, top + side); ++y) {
                // The whole row is regenerated for every tile it crosses.
                const std::vector<uchar> row = storedRow(width, y, layout);
                // At the right edge only the remaining width is copied: with width 40, side 16 and
                // left 32, 8 pixels are copied.
                const int count = std::min(side, width - left) * samples;
                std::copy(row.begin() + left * samples, row.begin() + left * samples + count,
                          tile.begin() + (y - top) * side * samples);
            }
            if (TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) < 0)
                return false;
        }
    return true;
}

inline bool writeStrips(TIFF* tiff, int width, int height, const Layout& layout)
{
    // Separate planes write every row of sample 0, then of sample 1, then of sample 2, passing the
    // plane as the sample index.
    const int planes = layout.kind == Kind::RgbPlanes ? 3 : 1;
    for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < height; ++y) {
            std::vector<uchar> row =
                storedRow(width, y, layout, layout.kind == Kind::RgbPlanes ? plane : -1);
            if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane)) < 0)
                return false;
        }
    return true;
}

inline bool write(const QString& path, int width, int height, const Layout& layout,
                  const QByteArray& iccProfile = {})
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    setTags(tiff, width, height, layout);
    if (!iccProfile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(iccProfile.size()), iccProfile.data());
    // The file is closed even when writing fails, and the result reflects only the data writes.
    const bool written = layout.rowsPerStrip > 0 ? writeStrips(tiff, width, height, layout)
                                                 : writeTiles(tiff, width, height, layout);
    TIFFClose(tiff);
    return written;
}

} // namespace tifffixture
