#pragma once

// Placeholder: reduced decoding for the grid preview.

namespace pantilo {

} // namespace pantilo
