#pragma once

#include <QString>

namespace pantilo {

// Raises invalid picture (481) when the file's compressed data is too short for the size
// its header declares, judged before anything large is allocated. Files without a sound
// bound pass.
void checkDataSuffices(const QString& path);

} // namespace pantilo
