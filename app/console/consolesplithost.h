#pragma once

#include "app/console/consolereport.h"
#include "engine/host/splithost.h"

#include <QStringList>

#include <optional>

namespace pantilo {

class PictureCutter;

// A progress bar that only keeps what the tool's waits set: the console draws its own.
class KeptProgressBar : public ProgressBar {
public:
    int maximum() const override { return m_maximum; }
    void setMaximum(int maximum) override { m_maximum = maximum; }
    int value() const override { return m_value; }
    void setValue(int value) override { m_value = value; }
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    int m_maximum = 100;
    int m_value = 0;
    QString m_text;
};

// The split host of the command line: a fixed list and the options it parsed in place of
// the window's; what the run tells goes to the console report in plain words.
class ConsoleSplitHost : public SplitHost {
public:
    // entries: full paths the run reads; names: how each is shown in the report; cutter:
    // the run's, whose picture a failure's wording may need.
    ConsoleSplitHost(QStringList entries, QStringList names, SplitOptions options,
                     ConsoleReport& report, const PictureCutter& cutter);

    int entryCount() const override { return int(m_entries.size()); }
    QString entryPath(int position) const override { return m_entries.value(position - 1); }
    SplitOptions options() const override { return m_options; }
    ProgressBar& progressBar() override { return m_bar; }
    void yield() override;

    MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(MousePointer pointer) override { m_pointer = pointer; }

    // Each piece's path goes to standard output, ended by pathEnd, once the piece has its
    // name: at once when the run tags nothing, else when its picture's tagging is through.
    void printPieces(char pathEnd) { m_pathEnd = pathEnd; }

    void entryStarted(int position, const QString& path) override;
    void pieceWritten(const WrittenPiece& piece) override;
    void pictureGrid(const PieceGrid& grid, const QSize& pictureSize) override;
    void blankPieceSkipped(qint64 index) override;
    void stepFailed(const StepFailure& failure) override;
    void runEnded(const RunEnd& end) override;

private:
    QStringList m_entries;
    QStringList m_names;
    SplitOptions m_options;
    ConsoleReport& m_report;
    const PictureCutter& m_cutter;
    KeptProgressBar m_bar;
    MousePointer m_pointer = MousePointer::Default;
    bool m_reencodingSaid = false; // that pictures other than JPEG were not cut losslessly
    // The widths of the first row's pieces and the heights of the first column's, of the
    // picture in hand cut from its blocks, for --verbose.
    QList<int> m_blockPieceWidths;
    QList<int> m_blockPieceHeights;
    std::optional<char> m_pathEnd;   // of the paths printed; none: none printed
    QStringList m_piecesBeingTagged; // of the picture in hand, not printed yet
    qint64 m_blankPiecesSkipped = 0;

    void tellLosslessPieces(const WrittenPiece& piece);
    void tellBlockPieceSizes();
    void printPiecePaths(const QStringList& paths);
};

} // namespace pantilo
