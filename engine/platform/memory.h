#pragma once

#include <QtGlobal>

namespace pantilo {

// Physical memory the program can still take: the system's available memory, lowered to
// what a control group's memory limit leaves. A very large number when neither is known.
qint64 availableMemoryBytes();

} // namespace pantilo
