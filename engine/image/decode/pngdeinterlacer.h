#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace pantilo {

// The rows of an interlaced 8-bit PNG file, read forward a row at a time. Its seven passes
// spread every row over the whole file, so no row is whole before the last pass: the passes
// are put together once, with libpng, in an unnamed temporary file of the picture's rows as
// stored (width × pixel bytes each), from which the rows are then read. Memory holds a row
// of each pass; the temporary folder the picture's stored bytes, until the reader goes.
class PngDeinterlacer {
public:
    PngDeinterlacer();
    ~PngDeinterlacer();
    PngDeinterlacer(const PngDeinterlacer&) = delete;
    PngDeinterlacer& operator=(const PngDeinterlacer&) = delete;

    // Goes to the first row; the first time, decodes the file into the temporary file.
    // False when the file cannot be decoded, the temporary file cannot be written, or the
    // work in hand is to stop now (looked at every row).
    bool start(const QString& path, int width, int height, int pixelBytes);
    // The next row's pixels; null past the last row or when the temporary file fails.
    const uchar* nextRow();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pantilo
