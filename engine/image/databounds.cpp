#include "engine/image/databounds.h"

namespace pantilo {

} // namespace pantilo
