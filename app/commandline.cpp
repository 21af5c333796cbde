#include "app/commandline.h"

namespace pantilo {

} // namespace pantilo
