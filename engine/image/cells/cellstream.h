#pragma once

#include "engine/image/cells/blankcheck.h"
#include "engine/image/encode/piecestream.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

namespace pantilo {

// A streamed piece's rows on their way to its file: rows of the picture's pixels, padded
// at the right with the background to the piece's width, and rows of background below
// them once the picture's rows run out; with a blank check, watched for a blank piece.
class CellStream : public PieceStream {
public:
    struct Shape {
        QSize piece;           // the piece's size
        QSize pixels;          // the part of it from the picture, at its top left
        QImage::Format format; // Grayscale8, RGB32 or ARGB32
        quint32 background;    // a pixel of that format
    };
    CellStream(std::unique_ptr<PieceStream> file, const Shape& shape,
               std::optional<int> blankTolerance);

    // Rows of the picture's pixels, as wide as the part from the picture.
    void writeRows(const uchar* first, qsizetype stride, int count) override;
    // Writes the rows of background below the picture's; done once, before a commit.
    void finishRows();
    // True when the piece was watched and found blank; after finishRows.
    bool isBlank() const { return m_blank && m_blank->blank(); }
    void commit(const QString& path) override;

private:
    void passOn(const uchar* first, qsizetype stride, int count);

    std::unique_ptr<PieceStream> m_file;
    Shape m_shape;
    std::optional<BlankCheck> m_blank;
    int m_bytesPerPixel;
    int m_rowsWritten = 0;
    std::vector<uchar> m_padded; // rows padded to the piece's width
};

} // namespace pantilo
