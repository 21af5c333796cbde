#pragma once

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

// What the split run reads and drives in the main window. Each value is read at the
// moment the run needs it, so an edit made while the run yields takes effect at once.
class SplitHost : public MainWindowPointer {
public:
    virtual int entryCount() const = 0;
    virtual QString entryText(int position) const = 0; // position from 1
    virtual QString rowsText() const = 0;
    virtual QString columnsText() const = 0;
    // True when the grid is given by a piece size, the width and height texts below, in
    // place of the rows and columns.
    virtual bool cutsByPieceSize() const { return false; }
    virtual QString pieceWidthText() const { return {}; }
    virtual QString pieceHeightText() const { return {}; }
    // The pixels each piece reaches into its neighbours on every side; empty for none.
    virtual QString overlapText() const { return {}; }
    virtual QString outputFolderText() const = 0;
    virtual QString qualityText() const = 0;
    virtual bool saveAsBmp() const = 0;
    // PNG pieces instead of JPEG when BMP is not chosen.
    virtual bool saveAsPng() const { return false; }
    // False when pieces must not replace files already in the output folder (the command
    // line's --no-clobber); the window replaces them.
    virtual bool replacesExistingFiles() const { return true; }

    virtual ProgressBar& progressBar() = 0;

    // Lets the window process pending events.
    virtual void yield() = 0;

    // A piece file was written (before its metadata is copied): for a host that counts them.
    virtual void pieceWritten() {}
};

} // namespace pantilo
