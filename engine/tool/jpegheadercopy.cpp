/*
 * Works out where a JPEG's opening APPn and COM segments end and uses that length in both
 * directions. learn compares a piece before and after the tool wrote it: both must open as JPEGs,
 * and all bytes after the two openings must be identical. Only then does it keep the old opening
 * and the new one. applyTo later swaps that new opening onto another piece whose opening matches
 * the old one byte for byte.
 */
#include "engine/tool/jpegheadercopy.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/formats/jpegsegments.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/regularfile.h"

#include <QFile>

#include <utility>

namespace pantilo {

namespace {

constexpr unsigned char MarkerPrefix = 0xFF;
constexpr unsigned char StartOfImage = 0xD8;
constexpr unsigned char FirstApplicationMarker = 0xE0;
constexpr unsigned char LastApplicationMarker = 0xEF;
constexpr unsigned char CommentMarker = 0xFE;

bool opensLikeJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == MarkerPrefix && uchar(bytes[1]) == StartOfImage;
}

bool isMetadataMarker(unsigned char marker)
{
    return (marker >= FirstApplicationMarker && marker <= LastApplicationMarker)
           || marker == CommentMarker;
}

} // namespace

qsizetype jpegOpeningLength(const QByteArray& bytes)
{
    if (!opensLikeJpeg(bytes))
        return 0;
    // Each segment must start exactly where the last one ended, so any gap stops the walk with
    // opening still 0.
    qint64 end = 2; // of the segments walked so far
    qsizetype opening = 0;
    walkJpegSegments(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                     JpegWalkDepth::Headers, [&](const JpegSegment& segment) {
                         // Bytes between segments are no JPEG this understands.
                         if (segment.offset != end)
                             return false;
                         // The first non-metadata segment, such as a table or frame marker, fixes
                         // the opening's length; a walk that never meets one also returns 0.
                         if (!isMetadataMarker(segment.marker)) {
                             opening = qsizetype(end); // the opening ends at another marker
                             return false;
                         }
                         end = segment.offset + 4 + segment.length;
                         return true;
                     });
    return opening;
}

JpegHeaderCopy::JpegHeaderCopy(QByteArray before, QByteArray after)
    : m_before(std::move(before)), m_after(std::move(after))
{
}

std::optional<JpegHeaderCopy> JpegHeaderCopy::learn(const QByteArray& before,
                                                    const QByteArray& after)
{
    const qsizetype beforeLength = jpegOpeningLength(before);
    const qsizetype afterLength = jpegOpeningLength(after);
    if (beforeLength == 0 || afterLength == 0)
        return std::nullopt;
    const QByteArrayView rest(before.constData() + beforeLength, before.size() - beforeLength);
    // Everything after the opening must be unchanged by the tool, or the new segments could not
    // simply replace the old ones.
    if (QByteArrayView(after).sliced(afterLength) != rest)
        return std::nullopt;
    return JpegHeaderCopy(before.left(beforeLength), after.left(afterLength));
}

bool JpegHeaderCopy::applyTo(const QString& piecePath) const
{
    QFile piece;
    if (!openRegularFile(piece, piecePath))
        return false;
    const QByteArray bytes = piece.readAll();
    piece.close();
    // A matching prefix is not enough: the piece's opening must also end exactly where m_before
    // does. Otherwise it could carry further APPn or COM segments that would be kept after the
    // swapped-in ones.
    if (!bytes.startsWith(m_before) || jpegOpeningLength(bytes) != m_before.size())
        return false;
    try {
        writeFileAtomically(m_after + bytes.mid(m_before.size()), piecePath);
    } catch (const RuntimeError&) {
        return false;
    }
    return true;
}

} // namespace pantilo
