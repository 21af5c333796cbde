#pragma once

#include "engine/image/encode/piecestream.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace pantilo {

// A PNG file written row by row, top to bottom, into an unnamed file in its folder and named
// only when complete, so that a picture far larger than memory can be written. Rows come as
// 8-bit gray, 32-bit RGB or 32-bit ARGB (not premultiplied; the alpha channel is kept).
// Failures raise RuntimeError as the file's writes do (70, 76, 61, 75), or 481 when the
// encoder gives up; the file is then discarded.
class PngRowStream : public PieceStream {
public:
    // The colour profile, when given and made for the rows' colours, is embedded as iCCP.
    PngRowStream(const QString& folder, QSize size, QImage::Format format,
                 const QByteArray& iccProfile = {});
    ~PngRowStream() override;

    void writeRows(const uchar* first, qsizetype stride, int count) override;
    void commit(const QString& path) override;

    struct State; // the encoder's and the file's, for the encoder's callbacks

private:
    [[noreturn]] void fail();

    std::unique_ptr<State> m_state;
};

} // namespace pantilo
