#pragma once

// Placeholder: the compressed-data bounds of picture formats.

namespace pantilo {

} // namespace pantilo
