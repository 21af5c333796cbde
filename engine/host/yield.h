#pragma once

#include <functional>

namespace pantilo {

// Lets the window process its pending events. Long work calls it at fixed points so that
// the window repaints and every control reacts meanwhile.
using Yield = std::function<void()>;

// The real yield: processes the pending events of the running application.
void processPendingEvents();

} // namespace pantilo
