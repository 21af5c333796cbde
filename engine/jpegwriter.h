#pragma once

#include <QImage>
#include <QString>

namespace pantilo {

// Writes the picture as a JPEG file at path with the quality (0 to 255 arrive; the
// encoder's scale is 0 to 100 and anything above acts as 100). Every failure raises
// run-time error 5 "Cannot save the image. GDI+ Error:<status>" with a non-zero status.
void SavePictureAsJPG(const QImage& picture, const QString& path, quint8 quality);

} // namespace pantilo
