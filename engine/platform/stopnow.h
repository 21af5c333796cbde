#pragma once

namespace pantilo {

// A request to end the work in hand as soon as it can: set by INT and TERM (safe to call from
// a signal handler) and by the window when the user stops a run or closes the window. Long
// steps that do not return to the run between pieces (decoding a picture scan by scan or
// strip by strip, waiting for the tool) look at it and give up within a second.
void requestStopNow();
bool stopNowRequested();
// A new run starts with no request standing.
void clearStopNow();

} // namespace pantilo
