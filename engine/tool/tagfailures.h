#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// What the tool did with one tag copy: its exit code (0 for a command a session carried
// out; a start error's result when it could not start) and all it printed, errors included.
struct CopyReport {
    qint32 result = 0;
    QByteArray output;
};

// Why the copy left the piece (as the tool was given it) without its tags; empty when it did
// not. written: whether the tool wrote the piece. tagsExpected: whether the source is known to
// give its pieces tags, so that a piece the tool left alone lacks them even when the tool
// said nothing. The reason is the tool's first error line about the piece, or else its first
// error line, or why it could not start; a piece the tool did not write before its command
// was ended for time took too long.
// The reason of a copy whose command ran past its time limit (TimedOutResult).
QString tookTooLongReason();

QString copyFailureReason(const CopyReport& report, const QString& piece, bool written,
                          bool tagsExpected);

} // namespace pantilo
