/*
 * Holds the table of piece formats, with rows for BMP, JPEG and PNG, and answers three questions
 * from it: a format's row, the row named by a path's extension, and whether a grid's pieces are
 * too large to write at all. Each row's writer lambda adapts the shared PieceExtras to what that
 * format's writer takes. Only the JPEG row sets a size limit.
 */
#include "engine/image/encode/pieceformat.h"

#include "engine/image/encode/bmpwriter.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/encode/piecestream.h"
#include "engine/image/encode/pngwriter.h"
#include "engine/image/piecegrid.h"

#include <array>

namespace pantilo {

namespace {

// PNG has no streamed writer, so its pieces are cut whole from bands. BMP is the one row the
// metadata tool cannot tag.
const std::array<PieceFormatEntry, 3> pieceFormats = {{
    {PieceFormat::Bmp, ".bmp",
     [](const QImage& cell, const QString& path, const PieceExtras&) { writeBmp(cell, path); },
     openBmpPieceStream, false},
    {PieceFormat::Jpeg, ".jpg",
     [](const QImage& cell, const QString& path, const PieceExtras& extras) {
         // JPEG takes the quality and profile and ignores the PNG colour chunks.
         savePictureAsJpeg(cell, path, extras.quality, extras.iccProfile);
     },
     openJpegPieceStream, true, LargestJpegSide, [] { failJpegSave(ImagingGenericError); }},
    {PieceFormat::Png, ".png",
     [](const QImage& cell, const QString& path, const PieceExtras& extras) {
         writePng(cell, path, {extras.iccProfile, extras.pngColourChunks});
     },
     nullptr, true},
}};

} // namespace

const PieceFormatEntry& pieceFormatEntry(PieceFormat format)
{
    for (const PieceFormatEntry& entry : pieceFormats)
        if (entry.format == format)
            return entry;
    // The three enumerators all have rows, so only a value outside them falls back to the JPEG
    // row.
    return pieceFormats[1];
}

void refuseUnwritablePieces(PieceFormat format, const PieceGrid& grid, const QSize& pictureSize)
{
    const PieceFormatEntry& entry = pieceFormatEntry(format);
    // Only formats with a limit are checked, and only a grid whose every piece is too large is
    // refused before writing.
    if (entry.largestSide > 0 && grid.everyPieceExceeds(entry.largestSide, pictureSize))
        entry.refuseTooLarge();
}

const PieceFormatEntry* pieceFormatOfPath(const QString& path)
{
    for (const PieceFormatEntry& entry : pieceFormats)
        if (path.endsWith(QLatin1String(entry.extension), Qt::CaseInsensitive))
            return &entry;
    return nullptr;
}

} // namespace pantilo
