#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pantilo {

// When the tool copies tags into a JPEG piece, it replaces the marker segments that open the
// file (APPn and COM, where metadata lives) and leaves the rest of the file, from the first
// table or frame marker on, exactly as it was. The pieces of one picture come from the same
// encoder with the same opening segments, so the tool gives every one of them the same new
// segments: seen once on one piece, they can be put on the others without the tool.
class JpegHeaderCopy {
public:
    // From a piece's bytes before and after the tool wrote it; nothing when either is not a
    // JPEG or the tool changed anything beyond the opening segments.
    static std::optional<JpegHeaderCopy> learn(const QByteArray& before, const QByteArray& after);

    // Gives the piece file the segments the tool wrote, replacing the file as the tool does.
    // False, with the file untouched, when the piece does not open with the very segments the
    // tool was seen to replace, or it cannot be read or written.
    bool applyTo(const QString& piecePath) const;
    // Whether it gives segments to a JPEG that opens with those (start of image included).
    bool replaces(const QByteArray& opening) const { return opening == m_before; }

private:
    JpegHeaderCopy(QByteArray before, QByteArray after);

    QByteArray m_before; // the start of image and the segments the tool replaced
    QByteArray m_after;  // what the tool put in their place
};

// The length of a JPEG's start of image and the APPn and COM segments that follow it; 0 when
// the bytes are not a JPEG opened that way.
qsizetype jpegOpeningLength(const QByteArray& bytes);

} // namespace pantilo
