/*
 * Gives checkDataSuffices a body that returns without reading the path it is given.
 */
#include "engine/image/databounds.h"

namespace pantilo {

void checkDataSuffices(const QString&) {}

} // namespace pantilo
