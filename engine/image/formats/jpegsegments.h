#pragma once

#include <QtGlobal>

#include <functional>

namespace pantilo {

class PageRelease;

// One marker of a JPEG file as a walk over its markers meets it.
struct JpegSegment {
    qint64 offset = 0; // of the marker's FF in the file
    uchar marker = 0;
    const uchar* payload = nullptr; // the bytes after the length field; null for a marker
    qint64 length = 0;              // that stands alone (restarts, end of image)
    // For a scan (DA) walked through: the entropy-coded bytes that follow its header, up to
    // the next marker.
    qint64 entropyBytes = 0;
};

// Where a walk ended: at the end-of-image marker, cut short by the end of the bytes, at bytes
// no decoder accepts, at the first scan (when asked to stop there), or where the visitor
// stopped it.
enum class JpegWalkEnd { NotJpeg, EndOfImage, CutShort, Malformed, FirstScan, Stopped };

// Told each marker, in file order; false stops the walk.
using JpegSegmentVisitor = std::function<bool(const JpegSegment&)>;

enum class JpegWalkDepth {
    Headers,   // up to the first scan's header, the last marker told
    WholeFile, // through every scan's entropy-coded data to the end-of-image marker
};

// Walks the markers of a JPEG file's bytes (from its first byte), the way a decoder reads
// them: stray bytes and fill bytes before a marker are passed over. A scan walked through
// is told once its data is passed, which costs about one pass of memchr over the data.
// pages, when given, lets go of the pages of a mapping that the walk has passed.
JpegWalkEnd walkJpegSegments(const uchar* data, qint64 size, JpegWalkDepth depth,
                             const JpegSegmentVisitor& visit, PageRelease* pages = nullptr);

// True when the bytes start like a JPEG file (FF D8 FF).
bool startsLikeJpeg(const uchar* data, qint64 size);

} // namespace pantilo
