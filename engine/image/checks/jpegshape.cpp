#include "engine/image/checks/jpegshape.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/pagerelease.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace pantilo {

namespace {

// Markers a decoder accepts: frames and tables (C0–CF), restarts, end of image, scans,
// quantisation and restart tables, line counts (D0–DD), application data and comments.
bool isKnownMarker(uchar marker)
{
    return marker == 0x01 || (marker >= 0xC0 && marker <= 0xDD)
           || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

bool standsAlone(uchar marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Moves past entropy-coded data to the FF of the next real marker; false when the data
// runs to the end of the file.
bool skipEntropyData(const uchar* data, qint64 size, qint64& position, PageRelease& pages)
{
    while (position < size) {
        pages.passed(position);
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

JpegShape walkJpeg(const uchar* data, qint64 size, const JpegSegmentVisitor& visit,
                   PageRelease& pages)
{
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return JpegShape::NotJpeg;
    qint64 position = 2;
    for (;;) {
        // Stray bytes before a marker are skipped, as the decoder does.
        while (position < size && data[position] != 0xFF)
            ++position;
        while (position + 1 < size && data[position + 1] == 0xFF)
            ++position;
        if (position + 1 >= size)
            return JpegShape::Truncated;
        const uchar marker = data[position + 1];
        if (marker == 0xD9)
            return JpegShape::Complete;
        if (!isKnownMarker(marker) || marker == 0xD8)
            return JpegShape::Malformed;
        if (standsAlone(marker)) {
            position += 2;
            continue;
        }
        if (position + 4 > size)
            return JpegShape::Truncated;
        const int length = (data[position + 2] << 8) | data[position + 3];
        if (length < 2)
            return JpegShape::Malformed;
        const qint64 payload = position + 4;
        position += 2 + length;
        if (position > size)
            return JpegShape::Truncated;
        const qint64 entropyStart = position;
        if (marker == 0xDA && !skipEntropyData(data, size, position, pages))
            return JpegShape::Truncated;
        if (visit)
            visit(marker, data + payload, length - 2, position - entropyStart);
    }
}

} // namespace

JpegShape examineJpegShape(const uchar* data, qint64 size, const JpegSegmentVisitor& visit)
{
    PageRelease none(nullptr);
    return walkJpeg(data, size, visit, none);
}

JpegShape examineMappedJpeg(uchar* data, qint64 size, const JpegSegmentVisitor& visit)
{
    PageRelease pages(data);
    return walkJpeg(data, size, visit, pages);
}

JpegShape examineJpegFile(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path)) {
        if (errno == EINVAL) // a named pipe or a device: no picture
            throw RuntimeError(InvalidPicture);
        throw RuntimeError(pathExists(path) ? PathFileAccessError : FileNotFound);
    }
    const qint64 size = file.size();
    if (size == 0)
        return JpegShape::NotJpeg;
    if (uchar* data = file.map(0, size))
        return examineMappedJpeg(data, size);
    const QByteArray bytes = file.readAll(); // a file that can't be mapped
    return examineJpegShape(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

bool hasJpegSignature(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    const QByteArray start = file.read(3);
    return start.size() == 3 && uchar(start[0]) == 0xFF && uchar(start[1]) == 0xD8
           && uchar(start[2]) == 0xFF;
}

} // namespace pantilo
