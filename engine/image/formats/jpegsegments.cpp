#include "engine/image/formats/jpegsegments.h"

#include "engine/image/checks/pagerelease.h"

#include <cstring>

namespace pantilo {

namespace {

constexpr uchar StartOfImage = 0xD8;
constexpr uchar EndOfImage = 0xD9;
constexpr uchar StartOfScan = 0xDA;

// Markers a decoder accepts: frames and tables (C0–CF), restarts, end of image, scans,
// quantisation and restart tables, line counts (D0–DD), application data and comments.
bool isKnownMarker(uchar marker)
{
    return marker == 0x01 || (marker >= 0xC0 && marker <= 0xDD)
           || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

bool standsAlone(uchar marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == EndOfImage;
}

// Moves past entropy-coded data to the FF of the next real marker; false when the data
// runs to the end of the bytes.
bool skipEntropyData(const uchar* data, qint64 size, qint64& position, PageRelease* pages)
{
    while (position < size) {
        if (pages)
            pages->passed(position);
        const void* found = std::memchr(data + position, 0xFF, size_t(size - position));
        if (!found)
            return false;
        position = static_cast<const uchar*>(found) - data;
        if (position + 1 >= size)
            return false;
        const uchar next = data[position + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF)
            ++position; // stuffed byte, restart marker or fill byte: still in the scan
        else
            return true;
    }
    return false;
}

// Moves to the FF of the next marker, past stray bytes and fill bytes as the decoder does;
// false when the bytes end first.
bool findMarker(const uchar* data, qint64 size, qint64& position)
{
    while (position < size && data[position] != 0xFF)
        ++position;
    while (position + 1 < size && data[position + 1] == 0xFF)
        ++position;
    return position + 1 < size;
}

} // namespace

bool startsLikeJpeg(const uchar* data, qint64 size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == StartOfImage && data[2] == 0xFF;
}

JpegWalkEnd walkJpegSegments(const uchar* data, qint64 size, JpegWalkDepth depth,
                             const JpegSegmentVisitor& visit, PageRelease* pages)
{
    if (!startsLikeJpeg(data, size))
        return JpegWalkEnd::NotJpeg;
    for (qint64 position = 2;;) {
        if (!findMarker(data, size, position))
            return JpegWalkEnd::CutShort;
        JpegSegment segment;
        segment.offset = position;
        segment.marker = data[position + 1];
        if (!isKnownMarker(segment.marker) || segment.marker == StartOfImage)
            return JpegWalkEnd::Malformed;
        position += 2;
        if (!standsAlone(segment.marker)) {
            if (position + 2 > size)
                return JpegWalkEnd::CutShort;
            const int length = (data[position] << 8) | data[position + 1];
            if (length < 2)
                return JpegWalkEnd::Malformed;
            segment.payload = data + position + 2;
            segment.length = length - 2;
            position += length;
            if (position > size)
                return JpegWalkEnd::CutShort;
        }
        const bool scan = segment.marker == StartOfScan;
        if (scan && depth == JpegWalkDepth::WholeFile) {
            const qint64 entropyStart = position;
            if (!skipEntropyData(data, size, position, pages))
                return JpegWalkEnd::CutShort;
            segment.entropyBytes = position - entropyStart;
        }
        if (visit && !visit(segment))
            return JpegWalkEnd::Stopped;
        if (segment.marker == EndOfImage)
            return JpegWalkEnd::EndOfImage;
        if (scan && depth == JpegWalkDepth::Headers)
            return JpegWalkEnd::FirstScan;
    }
}

} // namespace pantilo
