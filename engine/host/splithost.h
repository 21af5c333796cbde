#pragma once

#include "engine/host/splitoptions.h"
#include "engine/host/splitreport.h"

#include <QString>

namespace pantilo {

// The main window's pointer shapes, by the numbers the stored setting uses.
enum class MousePointer : int {
    Default = 0,
    Arrow = 1,
    Hourglass = 11,
    Custom = 99, // the hand read from HAND-M.CUR
};

// The main window's pointer setting: the hourglass is the busy mark other handlers respect.
class MainWindowPointer {
public:
    virtual ~MainWindowPointer() = default;
    virtual MousePointer mousePointer() const = 0;
    virtual void setMousePointer(MousePointer pointer) = 0;
};

// The progress bar as the run sees it: a minimum of 0, a maximum, a value and a text drawn
// on the bar. The value may exceed the maximum; the bar then shows itself full.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual int maximum() const = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// What the split run reads and drives: the list of entries and the options, read at the
// moment the run needs them (so an edit made while the run yields takes effect at once), and
// the report of what happens.
class SplitHost : public MainWindowPointer, public SplitReport {
public:
    virtual int entryCount() const = 0;
    virtual QString entryPath(int position) const = 0; // position from 1
    virtual SplitOptions options() const = 0;

    // What the tool's waits draw on: the bar of the window.
    virtual ProgressBar& progressBar() = 0;

    // Lets the window process pending events.
    virtual void yield() = 0;
};

} // namespace pantilo
