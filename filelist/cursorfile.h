#pragma once

#include <QByteArray>
#include <QCursor>
#include <QPoint>
#include <QString>

#include <optional>

namespace pantilo {

// The hot spot of the first image of a pointer file's bytes: a .cur file (header type 2)
// keeps it in its first directory entry. No value for an icon (type 1) or anything else.
std::optional<QPoint> cursorHotSpot(const QByteArray& fileBytes);

// Loads a pointer image file (.cur or .ico) with its hot spot; an icon, or a hot spot
// outside the image, gets the image's centre. Raises 53 when the file does not exist
// and 481 when it is not a picture.
QCursor loadCursorFile(const QString& path);

} // namespace pantilo
