#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// The EXIF block of a PNG file's eXIf chunk, wherever it lies among the chunks, in the form
// the EXIF readers take (from its "Exif\0\0" mark on); empty when it has none or is no PNG
// file.
QByteArray pngExifBlock(const QString& path);

// The same for a WebP file's EXIF chunk.
QByteArray webpExifBlock(const QString& path);

} // namespace pantilo
