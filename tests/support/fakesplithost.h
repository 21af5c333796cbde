#pragma once

#include "engine/host/splithost.h"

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
    QString m_text = QStringLiteral("Progress Bar");
};

// The main window as the split run sees it: plain fields a test sets and reads, and a
// yield callback that can change them in the middle of a run.
class FakeSplitHost : public pantilo::SplitHost {
public:
    int entryCount() const override { return int(entries.size()); }
    QString entryText(int position) const override { return entries.value(position - 1); }
    QString rowsText() const override { return rows; }
    QString columnsText() const override { return columns; }
    bool cutsByPieceSize() const override { return byPieceSize; }
    QString pieceWidthText() const override { return pieceWidth; }
    QString pieceHeightText() const override { return pieceHeight; }
    QString overlapText() const override { return overlap; }
    QString outputFolderText() const override { return outputFolder; }
    QString qualityText() const override { return quality; }
    bool saveAsBmp() const override { return bmp; }
    pantilo::MousePointer mousePointer() const override { return pointer; }
    void setMousePointer(pantilo::MousePointer value) override
    {
        pointer = value;
        pointerHistory.append(value);
    }
    pantilo::ProgressBar& progressBar() override { return bar; }
    void yield() override
    {
        ++yields;
        if (onYield)
            onYield();
    }
    void pieceWritten() override
    {
        ++piecesWritten;
        if (onPieceWritten)
            onPieceWritten();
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
    bool bmp = true;
    pantilo::MousePointer pointer = pantilo::MousePointer::Default;
    QList<pantilo::MousePointer> pointerHistory;
    FakeProgressBar bar;
    int yields = 0;
    std::function<void()> onYield;
    int piecesWritten = 0;
    std::function<void()> onPieceWritten;
};
