#pragma once

// The window as a benchmark's split run sees it: plain fields, a bar nobody looks at, and
// dialogs that print what a person would have been shown.

#include "dialogs.h"
#include "splithost.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

class BenchProgressBar : public pantilo::ProgressBar {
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

class BenchHost : public pantilo::SplitHost {
public:
    QStringList entries;
    QString rows, columns, outputFolder, quality = QStringLiteral("85");
    bool bmp = false;
    int pointer = pantilo::DefaultPointer;
    BenchProgressBar bar;

    int entryCount() const override { return int(entries.size()); }
    QString entryText(int position) const override { return entries.value(position - 1); }
    QString rowsText() const override { return rows; }
    QString columnsText() const override { return columns; }
    QString outputFolderText() const override { return outputFolder; }
    QString qualityText() const override { return quality; }
    bool saveAsBmp() const override { return bmp; }
    int mousePointer() const override { return pointer; }
    void setMousePointer(int value) override { pointer = value; }
    pantilo::ProgressBar& progressBar() override { return bar; }
    void yield() override { QCoreApplication::processEvents(); }
};

// Prints every message but the closing "Done." and counts the error reports.
class PrintingDialogs : public pantilo::Dialogs {
public:
    int errorReports = 0;

    void message(const QString& text, const QString& caption, pantilo::MessageIcon) override
    {
        if (caption == QLatin1String("Application Error"))
            ++errorReports;
        if (text != QLatin1String("Done."))
            std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}
};
