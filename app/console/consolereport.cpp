/*
 * Renders a split run's progress and failures on one stream. startRun records each picture's
 * planned piece count and restarts the clock. startPicture closes the previous picture and opens
 * the next, pieceDone counts a piece and redraws the bar at most every redrawIntervalMs, and
 * finishRun closes the last picture and ends the bar with a newline. Every text line goes through
 * writeLine, which clears the bar, writes the escaped text and redraws the bar while a picture is
 * in hand, so on a terminal the bar stays on the last line. Elsewhere no bar is drawn, and
 * finishPicture writes one line for each picture that did not fail.
 */
#include "app/console/consolereport.h"

#include "engine/platform/nativepath.h"

#include <algorithm>
#include <numeric>

namespace pantilo {

namespace {

// Characters between the bar's brackets: progressLine fills int(done * 24) of them with '#', so a
// share of 0.5 gives 12.
constexpr int barWidth = 24;
// A terminal redraw costs more than a piece of a small picture: at most ten a second.
constexpr qint64 redrawIntervalMs = 100;

QString twoDigits(qint64 n)
{
    // Only minutes and seconds pass through here, both below 60, so 5 gives "05".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString escapedCode(const char* prefix, int code, int width)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(code, width, 16, QLatin1Char('0'));
}

} // namespace

QString printableText(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar letter = text.at(i);
        const char16_t code = letter.unicode();
        // A character for which escapedByteAt gives a byte (0 or more) is written as that byte
        // before the control ranges are tested.
        if (const int byte = escapedByteAt(text, i); byte >= 0)
            printable += escapedCode("\\x", byte, 2);
        else if (code < 0x20 || code == 0x7f)
            printable += escapedCode("\\x", code, 2);
        else if (code >= 0x80 && code <= 0x9f)
            printable += escapedCode("\\u", code, 4);
        else
            printable += letter;
    }
    return printable;
}

QString durationText(qint64 milliseconds)
{
    // Negative input counts as zero and the part below a second is dropped: 3,725,999 ms is 3725
    // s, which gives hours 1, minutes 2 and seconds 5, so "1:02:05".
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
    return hours > 0 ? QString::number(hours) + u':' + minutesAndSeconds : minutesAndSeconds;
}

QString progressLine(int picturesDone, int pictureCount, qint64 piecesDone, qint64 pieceCount,
                     double done, qint64 elapsedMs)
{
    // The clamp keeps the filled count between 0 and barWidth, so both repeated strings get a
    // count they can use.
    done = std::clamp(done, 0.0, 1.0);
    const int filled = int(done * barWidth);
    const QString bar = QString(filled, u'#') + QString(barWidth - filled, u'.');
    // Time left is extrapolated as elapsed × (1 − done) / done: 12,000 ms at 0.3 gives 28,000 ms,
    // so "00:28". Before any share or time is known it shows "--:--".
    const QString left = done > 0 && elapsedMs > 0
                             ? durationText(qint64(double(elapsedMs) * (1 - done) / done))
                             : QStringLiteral("--:--");
    return QStringLiteral("[%1] %2/%3 pictures  %4/%5 pieces  %6 elapsed  %7 left")
        .arg(bar)
        .arg(picturesDone)
        .arg(pictureCount)
        .arg(piecesDone)
        .arg(pieceCount)
        .arg(durationText(elapsedMs), left);
}

ConsoleReport::ConsoleReport(std::FILE* stream, bool terminal, bool verbose)
    : m_stream(stream), m_terminal(terminal), m_verbose(verbose)
{
    m_elapsed.start();
}

void ConsoleReport::startRun(const QList<qint64>& piecesOfPictures)
{
    // Pictures are numbered from 1, so picture n's planned count is at index n − 1.
    m_pictureCount = int(piecesOfPictures.size());
    m_piecesOfPictures = piecesOfPictures;
    // The run's total of planned pieces is the denominator of the bar's share.
    m_piecesInRun = std::accumulate(piecesOfPictures.begin(), piecesOfPictures.end(), qint64(0));
    m_piecesOfFinishedPictures = 0;
    m_subject.clear();
    m_elapsed.restart();
}

void ConsoleReport::startPicture(int position, const QString& name)
{
    // The previous picture is closed first, so its counts and its line use its own name before
    // m_pictureName is replaced.
    finishPicture();
    m_position = position;
    m_pictureName = name;
    m_pictureFailed = false;
    m_pictureFailures.clear();
    m_piecesOfPicture = 0;
    // Forced, so the new picture shows at once despite the redraw interval.
    drawBar(true);
}

void ConsoleReport::pieceDone()
{
    ++m_piecesOfPicture;
    ++m_piecesWritten;
    drawBar(false);
}

void ConsoleReport::fail(const QString& description, const QString& detail)
{
    ++m_failures;
    // Position 0 means no picture is in hand, so the line names m_subject (a folder being walked)
    // or nothing.
    const bool aboutPicture = m_position > 0;
    if (aboutPicture) {
        m_pictureFailed = true;
        // A full disk fails every piece alike: one line per picture says it.
        if (m_pictureFailures.contains(description) && !m_verbose)
            return;
        m_pictureFailures.insert(description);
    }
    const QString subject = aboutPicture ? m_pictureName : m_subject;
    // Gives, for example, "pantilo: a.jpg: description (detail)", with the detail only when
    // verbose.
    QString line = QStringLiteral("pantilo: ");
    if (!subject.isEmpty())
        line += subject + QStringLiteral(": ");
    line += description;
    if (m_verbose && !detail.isEmpty())
        line += QStringLiteral(" (") + detail + u')';
    writeLine(line);
}

void ConsoleReport::note(const QString& text)
{
    writeLine(text);
}

void ConsoleReport::finishRun()
{
    finishPicture();
    // Later lines then no longer redraw the bar, and later failures name the subject instead of
    // the last picture.
    m_position = 0;
    if (m_barShown) {
        // A final forced draw shows the end state, and the newline leaves it on screen.
        drawBar(true);
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
        m_barShown = false;
    }
}

void ConsoleReport::pictureRenamed(const QString& firstPieceName)
{
    // Only the first rename of a picture is told; finishPicture clears m_renamedAs for the next
    // one.
    if (!m_renamedAs.isEmpty())
        return;
    m_renamedAs = firstPieceName;
    if (m_terminal) // no picture line to carry it
        writeLine(QStringLiteral("pantilo: %1: pieces named \"%2\" …")
                      .arg(m_pictureName, firstPieceName));
}

void ConsoleReport::endRun(const QString& message)
{
    // finishRun comes first, so the position is 0 and the message is not taken as a failure of the
    // last picture.
    finishRun();
    fail(message);
}

void ConsoleReport::finishPicture()
{
    if (m_position == 0)
        return;
    ++m_picturesFinished;
    // The planned count is added, not the pieces written, so a picture that stopped halfway still
    // moves the bar by its full share; value() gives 0 for a position outside the list.
    m_piecesOfFinishedPictures += m_piecesOfPictures.value(m_position - 1);
    if (m_pictureFailed)
        ++m_picturesFailed;
    else if (!m_terminal)
        writeLine(QStringLiteral("[%1/%2] %3: %4 pieces%5")
                      .arg(m_position)
                      .arg(m_pictureCount)
                      .arg(m_pictureName)
                      .arg(m_piecesOfPicture)
                      .arg(m_renamedAs.isEmpty()
                               ? QString()
                               : QStringLiteral(" as \"%1\" …").arg(m_renamedAs)));
    m_renamedAs.clear();
}

void ConsoleReport::drawBar(bool now)
{
    if (!m_terminal || m_pictureCount == 0)
        return;
    // An unforced redraw waits until redrawIntervalMs have passed since the last draw.
    if (!now && m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < redrawIntervalMs)
        return;
    // The pieces of the picture in hand are capped at its plan: 40 finished plus min(7, 6) gives
    // 46 of 60, a share of about 0.77.
    const qint64 accounted =
        m_piecesOfFinishedPictures
        + std::min(m_piecesOfPicture, m_piecesOfPictures.value(m_position - 1));
    const double done = m_piecesInRun > 0 ? double(accounted) / double(m_piecesInRun) : 0;
    const QString line = progressLine(m_picturesFinished, m_pictureCount, m_piecesWritten,
                                      m_piecesInRun, done, m_elapsed.elapsed());
    // "\r" goes back to the start of the line, ESC [K clears what a longer bar left.
    std::fputs(("\r" + line + QStringLiteral("\x1b[K")).toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    m_barShown = true;
    m_sinceDrawn.restart();
}

void ConsoleReport::clearBar()
{
    if (!m_barShown)
        return;
    // No newline: the next write starts over the cleared line.
    std::fputs("\r\x1b[K", m_stream);
    m_barShown = false;
}

void ConsoleReport::writeLine(const QString& text)
{
    clearBar();
    // The text is escaped, so a file name cannot move the cursor or start a line of its own.
    std::fputs((printableText(text) + u'\n').toUtf8().constData(), m_stream);
    std::fflush(m_stream);
    // The bar comes back under the line only while a picture is in hand.
    if (m_position > 0)
        drawBar(true);
}

} // namespace pantilo
