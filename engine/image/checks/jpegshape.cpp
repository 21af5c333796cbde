/*
 * Turns the outcome of walkJpegSegments into a JpegShape and hands each segment that has a payload
 * to an optional visitor. Three entry points share one walk: raw bytes with no pages let go, a
 * whole mapped file whose pages are let go behind the walk, and a path, which is mapped first and
 * reported Truncated if the file shrank during the walk.
 */
#include "engine/image/checks/jpegshape.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/pagerelease.h"
#include "engine/image/formats/inputformats.h"
#include "engine/image/formats/jpegsegments.h"
#include "engine/platform/mappedfile.h"
#include "engine/platform/pathroutines.h"

#include <cerrno>

namespace pantilo {

namespace {

// Any other end, such as CutShort, is reported as Truncated.
JpegShape shapeOf(JpegWalkEnd end)
{
    switch (end) {
    case JpegWalkEnd::NotJpeg:
        return JpegShape::NotJpeg;
    case JpegWalkEnd::EndOfImage:
        return JpegShape::Complete;
    case JpegWalkEnd::Malformed:
        return JpegShape::Malformed;
    default:
        return JpegShape::Truncated;
    }
}

JpegShape walkJpeg(const uchar* data, qint64 size, const JpegShapeVisitor& visit,
                   PageRelease* pages)
{
    return shapeOf(walkJpegSegments(
        data, size, JpegWalkDepth::WholeFile,
        [&](const JpegSegment& segment) {
            // Standalone markers carry no payload and are skipped.
            if (visit && segment.payload)
                visit(segment.marker, segment.payload, segment.length, segment.entropyBytes);
            // Returning true keeps the walk going to the end of the file.
            return true;
        },
        pages));
}

} // namespace

JpegShape examineJpegShape(const uchar* data, qint64 size, const JpegShapeVisitor& visit)
{
    // No page release here, since data need not start on a page.
    return walkJpeg(data, size, visit, nullptr);
}

JpegShape examineMappedJpeg(const uchar* data, qint64 size, const JpegShapeVisitor& visit)
{
    PageRelease pages(data);
    return walkJpeg(data, size, visit, &pages);
}

JpegShape examineJpegFile(const QString& path, const JpegShapeVisitor& visit)
{
    const MappedFile file(path);
    if (file.openError() == EINVAL) // a named pipe or a device: no picture
        throw RuntimeError(InvalidPicture);
    if (file.openError() != 0)
        throw RuntimeError(pathExists(path) ? PathFileAccessError : FileNotFound);
    // An empty file, or one too big to map, is reported as NotJpeg rather than raising an error.
    if (!file.data()) // empty, or too big to map
        return JpegShape::NotJpeg;
    const JpegShape shape = examineMappedJpeg(file.data(), file.size(), visit);
    // Cut while it was walked: what remains of it is not the picture that was walked.
    return file.truncated() ? JpegShape::Truncated : shape;
}

bool hasJpegSignature(const QString& path)
{
    return sniffInputFormat(path) == InputFormat::Jpeg;
}

} // namespace pantilo
