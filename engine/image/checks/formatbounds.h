#pragma once

#include <QtGlobal>

namespace pantilo {

// The data bound of each input format, over a whole file's bytes (see checkDataSuffices):
// false when the compressed data cannot hold the picture the headers declare. A file whose
// headers the bound cannot read passes: the decoder refuses it itself.
bool jpegDataSuffices(const uchar* data, qint64 size);
bool pngDataSuffices(const uchar* data, qint64 size);
bool gifDataSuffices(const uchar* data, qint64 size);
bool bmpDataSuffices(const uchar* data, qint64 size);
bool tiffDataSuffices(const uchar* data, qint64 size);

// The JPEG bound of one stream inside another file (a TIFF strip or tile): the stream must
// be whole, its frame at least width × height, and its scans' data enough for their blocks.
bool jpegStreamSuffices(const uchar* data, qint64 size, qint64 width, qint64 height);

} // namespace pantilo
