#include "engine/tool/tagcorrections.h"

namespace pantilo {

} // namespace pantilo
