#pragma once

#include <QCursor>
#include <QString>

namespace pantilo {

// Loads a pointer image file (.cur or .ico) with its hot spot. Raises 481 when the file
// is not a picture.
QCursor LoadCursorFile(const QString& path);

} // namespace pantilo
