#pragma once

#include "engine/platform/pathroutines.h"

#include <QString>

namespace pantilo {

// Collapses doubled separators the way every adding path normalises a path before it adds
// it: each "\\" becomes "\", found left to right without overlapping, so a run of three
// becomes two and a run of four becomes two. With the separator '\' a path that starts
// with separators keeps exactly two of them (a network-share prefix): "\\\\srv\\\\share"
// gives "\\srv\share". Native paths have no such prefix, so with '/' a leading run is
// collapsed like any other. The empty path gives the empty text.
QString collapseDoubledSeparators(const QString& path, QChar separator = pathSeparator());

} // namespace pantilo
