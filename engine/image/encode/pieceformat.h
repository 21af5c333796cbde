#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace pantilo {

// What a piece file is written as: BMP (24-bit), JPEG at a quality, or PNG (lossless,
// transparency kept).
enum class PieceFormat { Bmp, Jpeg, Png };

class PieceGrid;
class PieceStream;
struct PieceSettings;

// What a whole cell is written with besides its pixels.
struct PieceExtras {
    quint8 quality = 0;         // JPEG only
    QByteArray iccProfile;      // the source's colour profile (JPEG and PNG pieces)
    QByteArray pngColourChunks; // the source's gAMA, cHRM and sRGB chunks (PNG pieces)
};

// One piece format: its file name, its writers, and what the metadata tool makes of it.
// Everything that depends on the piece format asks this table; a new format is its writer's
// files and one row here.
struct PieceFormatEntry {
    PieceFormat format = PieceFormat::Jpeg;
    const char* extension = nullptr; // with its dot: ".jpg"
    // Writes a whole cell; raises as the format's writer does.
    void (*write)(const QImage& cell, const QString& path, const PieceExtras& extras) = nullptr;
    // The piece written row by row from a streamed picture; null: its pieces are cut whole
    // from bands as tall as a row of cells, two of which are held at once.
    std::unique_ptr<PieceStream> (*openStream)(const PieceSettings& settings, QSize size,
                                               QImage::Format format) = nullptr;
    bool taggable = false; // whether the metadata tool can write tags into it
    // The largest width and height its files can hold (0: none below the picture's), and
    // what writing a larger piece raises.
    int largestSide = 0;
    void (*refuseTooLarge)() = nullptr;
};

// The format's row.
const PieceFormatEntry& pieceFormatEntry(PieceFormat format);
// Raises what writing the pieces would raise when their sizes alone tell that none of them
// can be written in the format: JPEG pieces all wider or taller than 65,500 px.
void refuseUnwritablePieces(PieceFormat format, const PieceGrid& grid, const QSize& pictureSize);

// The row of the format whose extension ends the path (in either case); null for none.
const PieceFormatEntry* pieceFormatOfPath(const QString& path);

} // namespace pantilo
