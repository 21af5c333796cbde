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
    m_dialogCloser.setInterval(100);
    QObject::connect(&m_dialogCloser, &QTimer::timeout, &closeModalDialog);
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
// or a modal dialog's. Closing the window ends every one of them; a task that has not yet
// seen the close may still open a dialog (a message that it stopped), which is closed too.
void WindowStopSignals::endProgram()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_notifier->socket(), &byte, 1);
    if (m_ending)
        return;
    m_ending = true;
    if (m_window)
        m_window->close();
    closeModalDialog();
    m_dialogCloser.start();
    QCoreApplication::quit();
}

void WindowStopSignals::closeModalDialog()
{
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

} // namespace pantilo
