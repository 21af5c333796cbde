#include "stopsignals.h"

#include "engine/platform/stopnow.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace pantilo {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
void (*volatile lastActOnSecondSignal)() noexcept = nullptr;
// The handler writes to wakeUp[1]; an event loop watches wakeUp[0]. Both are closed on exec
// and the write end never blocks, so a handler cannot hang on a full pipe.
int wakeUp[2] = {-1, -1};

void onStopSignal(int signalNumber)
{
    if (caughtSignal == 0) {
        caughtSignal = signalNumber;
        requestStopNow();
        const int savedErrno = errno;
        if (wakeUp[1] >= 0) {
            const char byte = 's';
            [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
        }
        errno = savedErrno;
        return;
    }
    if (lastActOnSecondSignal)
        lastActOnSecondSignal();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber); // delivered as the handler returns
}

} // namespace

void catchStopSignals(std::initializer_list<int> signalNumbers, void (*lastAct)() noexcept)
{
    if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeUp[0] = wakeUp[1] = -1; // the stop request still works; nobody is woken
    lastActOnSecondSignal = lastAct;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : signalNumbers)
        sigaddset(&action.sa_mask, signalNumber); // a second signal waits for the first's handler
    action.sa_flags = 0; // a blocking call it cuts returns EINTR, so a wait can look at the stop
    for (const int signalNumber : signalNumbers)
        sigaction(signalNumber, &action, nullptr);
}

int caughtStopSignal()
{
    return caughtSignal;
}

int stopSignalDescriptor()
{
    return wakeUp[0];
}

} // namespace pantilo
