#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdio>

namespace pantilo {

// What the command-line mode tells while it splits, on one stream (standard error): on a
// terminal a progress bar redrawn in place, elsewhere one plain line per picture; every
// failure as one line "pantilo: FILE: what went wrong", the statement's place added only
// when verbose.
class ConsoleReport {
public:
    ConsoleReport(std::FILE* stream, bool terminal, bool verbose);

    // Whom failures outside any picture are about (the folder being walked); empty for the
    // run itself.
    void setSubject(const QString& subject) { m_subject = subject; }

    // piecesOfPictures: how many pieces each picture gives, in the run's order (a grid of
    // pieces of a size gives each picture its own count).
    void startRun(const QList<qint64>& piecesOfPictures);
    void startPicture(int position, const QString& name);
    void pieceDone();
    // The picture's pieces are named otherwise than it gives, the first so: said once.
    void pictureRenamed(const QString& firstPieceName);
    // detail: where it happened, shown with --verbose only.
    void fail(const QString& description, const QString& detail = {});
    // A line for people, cleared of the bar first.
    void note(const QString& text);
    void finishRun();
    // The run ended otherwise than done: a failure of the run, not of a picture.
    void endRun(const QString& message);

    bool anyFailed() const { return m_failures > 0; }
    bool isVerbose() const { return m_verbose; }
    // The picture being split, from 1; 0 before the first.
    int picturePosition() const { return m_position; }
    int picturesFailed() const { return m_picturesFailed; }
    qint64 piecesWritten() const { return m_piecesWritten; }

private:
    void finishPicture();
    void drawBar(bool now);
    void clearBar();
    void writeLine(const QString& text);

    std::FILE* m_stream;
    bool m_terminal;
    bool m_verbose;
    QString m_subject;
    int m_pictureCount = 0;
    QList<qint64> m_piecesOfPictures;
    qint64 m_piecesInRun = 0;
    qint64 m_piecesOfFinishedPictures = 0;
    int m_position = 0; // the picture being split, from 1; 0 before the first
    QString m_pictureName;
    QString m_renamedAs; // the picture's first piece, when its pieces were renamed
    bool m_pictureFailed = false;
    QSet<QString> m_pictureFailures;
    qint64 m_piecesOfPicture = 0;
    qint64 m_piecesWritten = 0;
    int m_picturesFinished = 0;
    int m_picturesFailed = 0;
    int m_failures = 0;
    bool m_barShown = false;
    QElapsedTimer m_elapsed;
    QElapsedTimer m_sinceDrawn;
};

// The bar's text: "[#####.....]  3/10 pictures  17/60 pieces  00:12 elapsed  00:28 left".
// done: the share of the work finished, from 0 to 1; the time left is guessed from it once
// some work is done.
QString progressLine(int picturesDone, int pictureCount, qint64 piecesDone, qint64 pieceCount,
                     double done, qint64 elapsedMs);

// "00:12", "59:59", "1:00:00".
QString durationText(qint64 milliseconds);

// The text as a terminal may be given it: a file name can hold any byte but "/" and NUL,
// and its control characters (an escape sequence, a carriage return, a newline that would
// start a false report line) are written as "\x1b", C1 controls as "\u009b", and the bytes
// of a name that is not UTF-8 as "\xff".
QString printableText(const QString& text);

} // namespace pantilo
