#pragma once

// Placeholder: the command-line mode.

namespace pantilo {

} // namespace pantilo
