#include "app/window/windowstopsignals.h"

#include "engine/platform/stopsignals.h"
#include "engine/tool/toolfile.h"

#include <QApplication>
#include <QDialog>

#include <csignal>

#include <unistd.h>

namespace pantilo {

WindowStopSignals::WindowStopSignals()
{
    catchStopSignals({SIGINT, SIGTERM, SIGHUP}, &ToolPlacement::removeNow);
    const int descriptor = stopSignalDescriptor();
    if (descriptor < 0)
        return; // the stop request still ends a run; the window then stays open
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { endProgram(); });
}

bool WindowStopSignals::caught() const
{
    return caughtStopSignal() != 0;
}

// Runs in the window's thread, from whichever event loop turns: the main one, a run's yield
// or a modal dialog's. Closing the window ends every one of them.
void WindowStopSignals::endProgram()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_notifier->socket(), &byte, 1);
    if (m_ending)
        return;
    m_ending = true;
    if (m_window)
        m_window->close();
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    QCoreApplication::quit();
}

} // namespace pantilo
