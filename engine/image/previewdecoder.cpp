#include "engine/image/previewdecoder.h"

namespace pantilo {

} // namespace pantilo
