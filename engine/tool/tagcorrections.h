#pragma once

// Placeholder: the per-piece tag corrections.

namespace pantilo {

} // namespace pantilo
