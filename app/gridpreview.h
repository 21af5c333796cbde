#pragma once

// Placeholder: the grid preview window.

namespace pantilo {

} // namespace pantilo
