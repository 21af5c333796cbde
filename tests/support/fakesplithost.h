/*
 * Provides two recording doubles for a split run. FakeProgressBar keeps the bar's state and logs
 * every value and text it is given. FakeSplitHost builds the run's options from text fields the
 * way the window does, and records every notification the run sends in arrival order. yield and
 * pieceWritten call optional hooks, so a test can change fields or react in the middle of a run.
 * When dialogs is set, failures and the closing message are also shown through it.
 */
#pragma once

#include "engine/errors/errorreport.h"
#include "engine/host/splithost.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/optionfields.h"
#include "engine/split/splitrun.h"

#include <QStringList>

#include <functional>

// A progress bar that remembers what it was told.
class FakeProgressBar : public pantilo::ProgressBar {
public:
    int maximum() const override { return m_maximum; }
    void setMaximum(int maximum) override { m_maximum = maximum; }
    int value() const override { return m_value; }
    void setValue(int value) override
    {
        m_value = value;
        values.append(value);
    }
    QString text() const override { return m_text; }
    void setText(const QString& text) override
    {
        m_text = text;
        texts.append(text);
    }

    QList<int> values;
    QStringList texts;

private:
    int m_maximum = 100;
    int m_value = 0;
    // This is the same text that runEnded puts back after a finished or stopped run.
    QString m_text = QStringLiteral("Progress Bar");
};

// The main window as the split run sees it: plain fields a test sets and reads, and a
// yield callback that can change them in the middle of a run. What the run tells is shown as
// the window shows it (the bar, the error reports and closing message through dialogs, when
// given) and kept in order.
class FakeSplitHost : public pantilo::SplitHost {
public:
    int entryCount() const override { return int(entries.size()); }
    // Positions count from 1, so position 1 gives entries[0]; QList::value returns an empty string
    // for 0 or any position past the end.
    QString entryPath(int position) const override { return entries.value(position - 1); }
    pantilo::SplitOptions options() const override
    {
        pantilo::OptionFieldTexts fields;
        fields.grid.byPieceSize = byPieceSize;
        // Only the fields of the chosen grid mode are passed on, and the others are blank; with
        // the defaults, rows "2" and columns "3" go through and both piece sizes are empty.
        fields.grid.rows = byPieceSize ? QString() : rows;
        fields.grid.columns = byPieceSize ? QString() : columns;
        fields.grid.pieceWidth = byPieceSize ? pieceWidth : QString();
        fields.grid.pieceHeight = byPieceSize ? pieceHeight : QString();
        fields.grid.overlap = overlap;
        fields.outputFolder = outputFolder;
        fields.quality = quality;
        // bmp takes precedence over png; when both are false the format is JPEG.
        fields.format = bmp ? pantilo::PieceFormat::Bmp
                            : (png ? pantilo::PieceFormat::Png : pantilo::PieceFormat::Jpeg);
        // The text fields are parsed by optionsOfFields, just as the window's are. replaceExisting
        // is then set on the result, whatever that function gave it.
        pantilo::SplitOptions options = pantilo::optionsOfFields(fields);
        options.replaceExisting = replaceExisting;
        return options;
    }
    pantilo::MousePointer mousePointer() const override { return pointer; }
    void setMousePointer(pantilo::MousePointer value) override
    {
        pointer = value;
        pointerHistory.append(value);
    }
    pantilo::ProgressBar& progressBar() override { return bar; }
    void yield() override
    {
        // The count goes up before the hook runs, so the hook already sees this yield counted.
        ++yields;
        if (onYield)
            onYield();
    }

    // The maximum becomes the entry count, so the 1-based positions set in entryStarted run from 1
    // up to the maximum.
    void runStarted(int count) override { bar.setMaximum(count); }
    void entryStarted(int position, const QString& path) override
    {
        startedEntries.append(position);
        // Every started entry adds exactly one value and one text to the bar's logs.
        bar.setValue(position);
        bar.setText(QStringLiteral("Processing: ") + pantilo::fileNameOfPath(path));
    }
    void pieceWritten(const pantilo::WrittenPiece& piece) override
    {
        ++piecesWritten;
        writtenPieces.append(piece);
        if (onPieceWritten)
            onPieceWritten();
    }
    void stepFailed(const pantilo::StepFailure& failure) override
    {
        // The failure is kept whether or not dialogs is set.
        failures.append(failure);
        if (dialogs)
            pantilo::showErrorReport(*dialogs, pantilo::splitRunReportContext(), failure.error,
                                     failure.step);
    }
    void runEnded(const pantilo::RunEnd& end) override
    {
        ends.append(end);
        // The bar is reset only for Done or Stopped; any other ending leaves it at the last
        // position it was given.
        if (end.how == pantilo::RunEnding::Done || end.how == pantilo::RunEnding::Stopped) {
            bar.setValue(0);
            bar.setText(QStringLiteral("Progress Bar"));
        }
        // The closing message uses the text from runEndingMessage and the dialogs' own application
        // title, with no icon.
        if (dialogs)
            dialogs->message(pantilo::runEndingMessage(end).text, dialogs->applicationTitle(),
                             pantilo::MessageIcon::None);
    }

    QStringList entries;
    QString rows = QStringLiteral("2");
    QString columns = QStringLiteral("3");
    bool byPieceSize = false;
    QString pieceWidth;
    QString pieceHeight;
    QString overlap;
    QString outputFolder;
    QString quality = QStringLiteral("85");
    // With these defaults a run cuts each picture into a 2 × 3 grid of BMP pieces and replaces
    // existing files.
    bool bmp = true;
    bool png = false;
    bool replaceExisting = true;
    pantilo::MousePointer pointer = pantilo::MousePointer::Default;
    QList<pantilo::MousePointer> pointerHistory;
    FakeProgressBar bar;
    int yields = 0;
    std::function<void()> onYield;
    int piecesWritten = 0;
    std::function<void()> onPieceWritten;
    // Where the run's reports and closing message are shown; none: only kept.
    pantilo::Dialogs* dialogs = nullptr;
    QList<int> startedEntries; // positions, in order
    QList<pantilo::WrittenPiece> writtenPieces;
    QList<pantilo::StepFailure> failures;
    QList<pantilo::RunEnd> ends;
};
