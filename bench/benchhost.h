#pragma once

// The window as a benchmark's split run sees it: plain fields, a bar nobody looks at, and
// dialogs that print what a person would have been shown.

#include "engine/host/dialogs.h"
#include "tests/support/fakesplithost.h"

#include <QCoreApplication>

#include <cstdio>

// The window's fields as plain values (JPEG pieces unless told otherwise); the run's
// yields let queued events through.
class BenchHost : public FakeSplitHost {
public:
    BenchHost()
    {
        bmp = false;
        onYield = [] { QCoreApplication::processEvents(); };
    }
};

// Prints every message but the closing "Done." and counts the error reports.
class PrintingDialogs : public pantilo::Dialogs {
public:
    int errorReports = 0;

    void message(const QString& text, const QString& title, pantilo::MessageIcon) override
    {
        if (title == QLatin1String("Application Error"))
            ++errorReports;
        if (text != QLatin1String("Done."))
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString askForText(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    bool openFolder(const QString&) override { return false; }
};
