#pragma once

#include "app/console/consolereport.h"
#include "engine/host/splithost.h"
#include "engine/image/encode/pieceformat.h"

#include <QSize>
#include <QStringList>

namespace pantilo {

// The options of one command-line split, as the window's fields would hold them.
struct SplitFields {
    int rows = 0;
    int columns = 0;
    QSize tile; // valid for pieces of this size in place of rows and columns
    int overlap = 0;
    PieceFormat format = PieceFormat::Jpeg;
    int quality = 85;
    QString outputFolder;
    bool replaceExisting = true; // false: pieces never replace files already in the folder
};

// A progress bar that only keeps what the run sets: the console draws its own.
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
    QString m_text = QStringLiteral("Progress Bar");
};

// The split host of the command line: a fixed list and fixed fields in place of the
// window's; the run's move to each picture and every piece it writes are told to the
// console report.
class ConsoleSplitHost : public SplitHost {
public:
    // entries: full paths the run reads; names: how each is shown in the report.
    ConsoleSplitHost(QStringList entries, QStringList names, SplitFields fields,
                     ConsoleReport& report);

    int entryCount() const override { return int(m_entries.size()); }
    QString entryText(int position) const override;
    QString rowsText() const override { return QString::number(m_fields.rows); }
    QString columnsText() const override { return QString::number(m_fields.columns); }
    bool cutsByPieceSize() const override { return m_fields.tile.isValid(); }
    QString pieceWidthText() const override { return QString::number(m_fields.tile.width()); }
    QString pieceHeightText() const override { return QString::number(m_fields.tile.height()); }
    QString overlapText() const override { return QString::number(m_fields.overlap); }
    QString outputFolderText() const override { return m_fields.outputFolder; }
    QString qualityText() const override { return QString::number(m_fields.quality); }
    bool saveAsBmp() const override { return m_fields.format == PieceFormat::Bmp; }
    bool saveAsPng() const override { return m_fields.format == PieceFormat::Png; }
    bool replacesExistingFiles() const override { return m_fields.replaceExisting; }
    ProgressBar& progressBar() override { return m_bar; }
    void yield() override;
    void pieceWritten() override { m_report.pieceDone(); }
    // The path of the picture being split; empty before the first.
    QString currentEntry() const { return m_entries.value(m_reportedPosition - 1); }

    MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(MousePointer pointer) override { m_pointer = pointer; }

private:
    QStringList m_entries;
    QStringList m_names;
    SplitFields m_fields;
    ConsoleReport& m_report;
    KeptProgressBar m_bar;
    MousePointer m_pointer = MousePointer::Default;
    mutable int m_reportedPosition = 0;
};

} // namespace pantilo
