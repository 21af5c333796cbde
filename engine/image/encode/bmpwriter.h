#pragma once

#include <QImage>
#include <QString>

namespace pantilo {

// Writes the picture as a BMP file at path, replacing a file of that name. The
// file appears whole or not at all; failures raise RuntimeError (70, 76, 61, 75).
void writeBmp(const QImage& picture, const QString& path);

} // namespace pantilo
