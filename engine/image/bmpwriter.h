#pragma once

#include <QImage>
#include <QString>

namespace pantilo {

// Writes the picture as a Windows BMP file at path, replacing a file of that name. The
// file appears whole or not at all; failures raise RuntimeError (70, 76, 61, 75).
void writeBmp(const QImage& picture, const QString& path);

// Writes encoded bytes to path through a temporary file in the same folder, renamed into
// place only when complete. Failures raise RuntimeError and leave nothing behind.
void writeFileAtomically(const QByteArray& bytes, const QString& path);

} // namespace pantilo
