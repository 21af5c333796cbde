#pragma once

#include <QImage>
#include <QString>

namespace pantilo {

// Writes the picture as a PNG file at path (lossless; an alpha channel is kept), replacing
// a file of that name. The file appears whole or not at all; failures raise RuntimeError
// as writeBmp does.
void writePng(const QImage& picture, const QString& path);

} // namespace pantilo
