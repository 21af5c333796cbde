#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace pantilo {

// What a walk over a JPEG file's markers found: the file ends with its end-of-image marker
// (Complete), stops before it (Truncated), or holds bytes no decoder accepts (Malformed).
enum class JpegShape { NotJpeg, Complete, Truncated, Malformed };

// Told after each marker segment the walk passes: its marker, its payload (the bytes after
// the length field) and their count, and for a scan (DA) the count of entropy-coded bytes
// that follow it up to the next marker (0 for other segments). Markers that stand alone,
// and a scan whose data runs to the end of the file, are not told.
using JpegShapeVisitor =
    std::function<void(uchar marker, const uchar* payload, qint64 length, qint64 entropyBytes)>;

// Walks the markers and the entropy-coded data of the file's bytes without decoding them
// (see walkJpegSegments). The walk costs about one pass of memchr over the file.
JpegShape examineJpegShape(const uchar* data, qint64 size, const JpegShapeVisitor& visit = {});
// The same walk over a whole file mapped at data (from its first byte): the pages walked
// are let go as the walk goes, so that a file of hundreds of megabytes is not counted whole
// in the program's memory.
JpegShape examineMappedJpeg(const uchar* data, qint64 size, const JpegShapeVisitor& visit = {});
// The same walk over the file at path, mapped; a file cut short while it is walked is
// Truncated. A path that is no regular file raises 481, a missing one 53, one that cannot
// be read 75.
JpegShape examineJpegFile(const QString& path, const JpegShapeVisitor& visit = {});

// True when the file starts like a JPEG file (see the input formats' table).
bool hasJpegSignature(const QString& path);

} // namespace pantilo
