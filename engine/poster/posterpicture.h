#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace pantilo {

// The picture a poster is made of, as shown (its orientation applied), handed out a sheet's
// pixels at a time. A file that can be streamed is decoded once from the top, a row of sheets
// at a time: the first sheet's pixels of each row stay in memory, the others wait in an unnamed
// temporary file until they are asked for, so memory holds one sheet and a strip of rows at
// any size. Other files are decoded whole, as the cutter decodes them.
class PosterPicture {
public:
    // Opens the picture. Raises 53, 481 or 7 (a picture too big for memory).
    explicit PosterPicture(const QString& path);
    ~PosterPicture();
    PosterPicture(const PosterPicture&) = delete;
    PosterPicture& operator=(const PosterPicture&) = delete;

    QSize size() const;
    // How far a row of sheets reaches into the one below it (the glue strip, in pixels): rows
    // kept so that the picture is decoded only once.
    void setRowsOverlapping(int rows);
    // The colour profile embedded in the file; empty when it has none.
    QByteArray iccProfile() const;

    // Raises 7 when a sheet of that many pixels would not fit in memory beside the picture:
    // its pixels are held twice while its page is written.
    void guardSheetPixels(const QSize& sheetPixels) const;

    // The whole picture reduced to fit within bound, for the poster's overview; read before the
    // first row of sheets. A streamed file is read once more for it, a strip at a time.
    QImage reduced(const QSize& bound);

    // Reads the parts of one row of sheets (rectangles of the picture of one top and height,
    // left to right). Rows of sheets go from the top down. A decoding failure raises 481; a
    // temporary file that cannot be written the system's error (61 for a full disk).
    void readSheetRow(const std::vector<QRect>& parts);
    // The pixels of part index of the row read last, each asked for once.
    QImage sheetPixels(int index);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
