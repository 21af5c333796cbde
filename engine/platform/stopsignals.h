#pragma once

#include <initializer_list>

namespace pantilo {

// Signals that ask the program to end (INT from Ctrl+C, TERM from kill, HUP from a logout).
// The first one caught requests a stop at once (requestStopNow), is remembered, and wakes
// whoever watches stopSignalDescriptor(). A second one runs lastAct, which must be safe in a
// signal handler, and then ends the program by that signal as if it had not been caught.
void catchStopSignals(std::initializer_list<int> signalNumbers, void (*lastAct)() noexcept);

// The first stop signal caught; 0 while none came.
int caughtStopSignal();

// A descriptor that turns readable once a stop signal was caught, for an event loop to watch
// (the read end of a pipe the handler writes to); -1 before catchStopSignals.
int stopSignalDescriptor();

} // namespace pantilo
