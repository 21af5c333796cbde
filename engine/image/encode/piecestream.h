#pragma once

#include "engine/image/encode/pieceformat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace pantilo {

// The settings a piece is written with.
struct PieceSettings {
    PieceFormat format = PieceFormat::Jpeg;
    int quality = 0;    // JPEG only; 0 to 255 arrive, above 100 acts as 100
    QString folder;     // where the piece goes
    QByteArray profile; // the source's colour profile, embedded in JPEG pieces
    QSize dotsPerMeter; // the resolution a BMP piece records
    bool operator==(const PieceSettings& other) const
    {
        return format == other.format && quality == other.quality && folder == other.folder;
    }
};

// A BMP or JPEG piece written row by row, top to bottom, into an unnamed file in its
// folder, named only when complete. Its bytes equal those of writeBmp and
// savePictureAsJpeg for the same cell, and so do its errors: run-time errors of the file
// write for BMP, error 5 "Cannot save the image. GDI+ Error:<status>" for JPEG.
class PieceStream {
public:
    // Opens the piece's file by its format's row of the piece formats' table; raises as the
    // piece's writer would. Null for a format without a streamed writer.
    static std::unique_ptr<PieceStream> open(const PieceSettings& settings, QSize size,
                                             QImage::Format format);
    virtual ~PieceStream() = default;
    // Rows of the piece's format, the first at first, stride bytes apart.
    virtual void writeRows(const uchar* first, qsizetype stride, int count) = 0;
    // Completes the piece and gives it its name.
    virtual void commit(const QString& path) = 0;
};

// The streamed writers of the piece formats' table.
std::unique_ptr<PieceStream> openBmpPieceStream(const PieceSettings& settings, QSize size,
                                                QImage::Format format);
std::unique_ptr<PieceStream> openJpegPieceStream(const PieceSettings& settings, QSize size,
                                                 QImage::Format format);

} // namespace pantilo
