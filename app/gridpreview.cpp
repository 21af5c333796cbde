#include "app/gridpreview.h"

namespace pantilo {

} // namespace pantilo
