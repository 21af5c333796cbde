#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

// Builders of the picture files that robustness tests feed to the split run. Everything is
// made at run time; formats the image library cannot write (GIF, RLE and top-down BMP,
// CMYK JPEG) are written by hand here.
namespace hostile {

// Four solid quadrants, red, green / blue, white, so a 2 × 2 grid gives four one-colour cells.
QImage quadrants(int width, int height);
// The colour of quadrant 0 to 3 (top left, top right, bottom left, bottom right).
QRgb quadrantColour(int quadrant);

// The picture encoded by the image library ("PNG", "JPEG", "BMP"); progressive for JPEG
// when asked.
QByteArray encoded(const QImage& picture, const char* format, bool progressive = false);

// A GIF of the frames, which hold at most four colours; more than one frame loops forever.
QByteArray gif(const QList<QImage>& frames);
// An 8-bit run-length encoded BMP (stored bottom-up, as the format requires).
QByteArray rle8Bmp(const QImage& picture);
// A 24-bit BMP stored top-down (negative height).
QByteArray topDownBmp(const QImage& picture);
// A JPEG with four components (CMYK, as photo software writes it, with the Adobe marker).
QByteArray cmykJpeg(const QImage& picture);

// A valid 8-bit RGB PNG (16-bit if asked), all black, of any size, interlaced or not: the pixel
// data is a deflate stream of zeros written directly, as dense as deflate gets (within a few bytes
// of 1/1032 of the picture's filtered bytes), so 800 megapixels take 2.3 MB and no time.
QByteArray blackPng(qint64 width, qint64 height, bool interlaced = false, bool sixteenBit = false);
// A PNG whose header claims the size and whose pixel data stops almost at once.
QByteArray pngClaiming(quint32 width, quint32 height, int bitDepth = 8, int colourType = 2);
// An 8-bit RGB PNG header and that many bytes of (meaningless) image data.
QByteArray pngWithData(quint32 width, quint32 height, qint64 dataBytes);
// A small JPEG, baseline or progressive, whose frame header is rewritten to claim the
// size; its data is far too short.
QByteArray jpegClaiming(quint16 width, quint16 height, bool progressive = false);
// A sequential one-component JPEG of markers only (no tables), one block high and that
// many blocks wide, whose one scan holds that many bytes.
QByteArray jpegWithData(int blocksAcross, qsizetype dataBytes);
// A GIF whose first image is width × height pixels, with 3-bit LZW codes (a minimum code
// size of 2) and that many bytes of (meaningless) LZW data.
QByteArray gifWithData(int width, int height, int dataBytes);

// The first fraction of the bytes.
QByteArray truncated(const QByteArray& bytes, double fraction);
// The bytes with count bits flipped at places chosen by the seed (the same seed, the same
// places), past the first few bytes so that the signature survives.
QByteArray bitFlipped(const QByteArray& bytes, quint32 seed, int count);

// The value of a byte of a PNG header field, or of a JPEG frame header field, to check that
// a builder made what it claims: the PNG bit depth and colour type, the JPEG frame marker
// (0xC0 baseline, 0xC2 progressive) and component count.
int pngBitDepth(const QByteArray& png);
int pngColourType(const QByteArray& png);
int jpegFrameMarker(const QByteArray& jpeg);
int jpegComponents(const QByteArray& jpeg);

} // namespace hostile
