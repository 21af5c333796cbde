#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace pantilo {

// INT, TERM and HUP (a logout sends it) end the window program the way closing its window
// does: a run in hand stops within a second, a modal dialog in front is closed, the window
// closes through its close path and the application's event loop ends, so that everything
// the program ends with (the settings written, the tool's folder removed) happens as on a
// close. A second signal while it ends ends it at once, after removing the tool's folder.
// Made once the application exists and before the window, lives as long as the program.
class WindowStopSignals {
public:
    WindowStopSignals();
    WindowStopSignals(const WindowStopSignals&) = delete;
    WindowStopSignals& operator=(const WindowStopSignals&) = delete;

    // The window a stop signal closes, once it is made.
    void setWindow(QWidget* window) { m_window = window; }
    // Whether a stop signal came; one that came before the event loop ran ends the program
    // without starting it.
    bool caught() const;

private:
    void endProgram();
    static void closeModalDialog();

    std::unique_ptr<QSocketNotifier> m_notifier; // woken by the signal handler
    QTimer m_dialogCloser; // closes a dialog that a task still opens while the program ends
    QPointer<QWidget> m_window;
    bool m_ending = false;
};

} // namespace pantilo
