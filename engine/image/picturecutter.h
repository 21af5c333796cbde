#pragma once

#include "engine/image/cells/cellstream.h"
#include "engine/image/decode/banddecoder.h"
#include "engine/image/encode/piecestream.h"
#include "engine/image/piecegrid.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace pantilo {

// Decodes a picture and hands out the cells of its grid (see PieceGrid), cut from the
// picture as it is shown (its EXIF orientation applied).
class PictureCutter {
public:
    PictureCutter();
    ~PictureCutter();
    PictureCutter(PictureCutter&&) noexcept;
    PictureCutter& operator=(PictureCutter&&) noexcept;

    // A count below 1 raises invalid property value (380) and keeps the old count.
    void setRows(qint16 rows);
    void setColumns(qint16 columns);
    qint16 rows() const { return qint16(m_grid.rows()); }
    qint16 columns() const { return qint16(m_grid.columns()); }
    const PieceGrid& grid() const { return m_grid; }
    // The grid of the pieces (see PieceGrid): rows × columns or tiles, with an overlap.
    void setGrid(const PieceGrid& grid);
    // The background of padded pieces beyond the picture (see pieceBackground): an invalid
    // colour, the default, gives transparent PNG pieces and white others.
    void setPadBackground(const QColor& background);
    // With a tolerance, writeCell writes no blank piece (see BlankCheck); none by default.
    void setBlankSkip(std::optional<int> tolerance);

    // Makes the file the picture (its orientation applied, no allocation limit). A JPEG
    // file, an 8-bit RGB or gray PNG file (opaque or with alpha) and a TIFF file of 8-bit
    // gray, RGB or CMYK are checked here (a truncated or damaged JPEG or PNG raises 481) and
    // then streamed: pieces are encoded from strips of a few rows as they are decoded, so
    // that memory holds a strip and the pieces' encoders at any size and grid (a JPEG stored
    // turned is held whole as stored, and its rows given as shown; an interlaced PNG is put
    // together in a temporary file first, 61 when the temporary folder cannot hold it). Other
    // files are decoded whole. A missing file raises 53, one that cannot be decoded 481, one
    // whose decoding would take more than half of the memory available 7; the previous
    // picture then stays. A stop requested meanwhile (requestStopNow) raises DecodingStopped, here
    // or at a later cell.
    void loadPicture(const QString& path);
    // Raises what writing the file's pieces in the format would raise when its header alone
    // tells that none of them can be written (JPEG pieces all wider or taller than 65,500
    // px), so that such a picture is not decoded for nothing. A header that tells no size
    // passes: the decoder judges the file.
    void checkPiecesWritable(const QString& path, PieceFormat format) const;
    // The picture to cut, with the colour profile its JPEG and PNG pieces carry.
    void setPicture(const QImage& picture, const QByteArray& iccProfile = {});
    // The whole picture; null while a file is streamed.
    const QImage& picture() const { return m_picture; }
    QSize pictureSize() const;
    // The colour profile of the file loaded last, embedded in its JPEG and PNG pieces.
    const QByteArray& iccProfile() const { return m_iccProfile; }

    // The rectangle of cell index within a picture of the given size; raises 380 for an
    // index outside the grid or a cell of zero size. Pieces are numbered past 32767: a grid of
    // 182 × 182 has 33,124 of them.
    QRect cellRect(int index, const QSize& pictureSize) const;
    // Cell index of the picture; it shares the pixels of the picture (or band) it was cut
    // from, unless the grid pads it: then the part beyond the picture is the background. A
    // streamed file that fails to decode further raises 481 from then on.
    QImage cell(int index, const QColor& background = Qt::transparent);
    // Writes cell index as a piece file at path, replacing a file of that name; the file
    // appears whole or not at all. Raises what cell() raises, and what the format's writer
    // raises (writeBmp, savePictureAsJpeg with the quality, writePng).
    //
    // A streamed picture's BMP and JPEG pieces are written a row of cells at a time: the
    // first call for a row encodes that cell and the ones right of it into unnamed files in
    // the piece's folder; each call then names its own cell's file, or raises the error
    // met while writing it. A cell asked for with another format, quality or folder than
    // its row was written with is written anew with what it is asked for.
    //
    // False, and no file written, when blank pieces are skipped and this one is blank.
    bool writeCell(int index, const QString& path, PieceFormat format, quint8 quality);
    // True once a streamed picture failed after its check: its later cells cannot come.
    bool pictureFailed() const { return m_stream && m_stream->failed(); }
    // A JPEG of one pixel that opens with the very segments every JPEG piece of the picture
    // opens with (the encoder's header, the picture's colour profile); empty without a picture.
    QByteArray jpegStandIn(quint8 quality) const;
    // The same for a colour picture without a profile, the commonest kind, before any is loaded.
    static QByteArray plainJpegStandIn(quint8 quality);
    // Lets go of the pieces written ahead and not yet asked for (a run that stopped early):
    // their files disappear and their handles close.
    void releasePendingPieces() { dropPendingPieces(); }

private:
    // A piece written ahead of its call, or the error that writing it met.
    struct PendingPiece {
        std::unique_ptr<CellStream> stream;
        std::exception_ptr error;
    };
    void streamCells(int firstIndex, const PieceSettings& settings);
    int nextRowFirstStripHeight(int firstIndex) const;
    int writeStrip(const QImage& strip, int height, const std::vector<QRect>& rects);
    void keepOverlapRows();
    int overlapRowsKept(const QSize& size) const;
    void dropPendingPieces();

    PieceGrid m_grid{1, 1};
    QImage m_picture;
    QByteArray m_iccProfile;
    QByteArray m_pngColourChunks; // a PNG source's gAMA, cHRM and sRGB, for its PNG pieces
    std::unique_ptr<BandDecoder> m_stream;
    // The row of cells written ahead, by cell index, and the settings it was written with.
    std::vector<PendingPiece> m_pending;
    int m_pendingFirst = -1;
    PieceSettings m_pendingSettings;
    QColor m_padBackground;              // chosen for padded pieces; invalid: by format
    std::optional<int> m_blankTolerance; // skip blank pieces when set
};

} // namespace pantilo
