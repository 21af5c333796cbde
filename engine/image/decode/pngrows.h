#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace pantilo {

// The rows of a non-interlaced 8-bit PNG file, inflated from its data chunks and unfiltered,
// read forward a row at a time. The inflating is ISA-L's, several times faster than zlib's
// on pictures (seven times on long runs of one colour).
class PngRowReader {
public:
    PngRowReader();
    ~PngRowReader();
    PngRowReader(const PngRowReader&) = delete;
    PngRowReader& operator=(const PngRowReader&) = delete;

    // Goes to the first row of the file, whose rows hold width pixels of pixelBytes bytes.
    // False when the file cannot be opened.
    bool start(const QByteArray& encodedPath, int width, int pixelBytes);
    // The next row's pixels, unfiltered; null when the data breaks off or is damaged.
    const uchar* nextRow();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Whether the data chunks of a PNG file inflate to at least rows rows of rowBytes bytes
// (their filter byte included), each beginning with a known filter, the compressed stream's
// checksum right where it ends. The file is mapped whole at data (from its first byte): the
// pages walked are let go as the walk goes (see PageRelease), so bytes in memory that are
// no mapping must be fewer than 32 MB.
bool pngDataDecodes(const uchar* data, qint64 size, qint64 rowBytes, qint64 rows);

} // namespace pantilo
