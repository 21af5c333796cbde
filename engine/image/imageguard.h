#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>

namespace pantilo {

// Keeps a picture whose decoded size the machine cannot hold from being decoded at all:
// judged from the header, before a byte of pixels is allocated, so that the user gets
// "Out of memory" (7) instead of the system ending the program.
//
// A 64000 × 64000 JPEG decodes to 32-bit pixels, 16.4 GB; with 8 GB free it is refused.

// Bytes the decoded picture takes: rows padded to 32 bits, as the image class stores them.
// 0 for an empty or unknown size; a negative dimension counts as its absolute value (a BMP
// header gives a top-down picture a negative height); a format not known before decoding
// counts as 32 bits a pixel. Saturates instead of overflowing.
qint64 decodedPictureBytes(const QSize& size, QImage::Format format);

// Physical memory the program can still take: the system's available memory, lowered to
// what a control group's memory limit leaves. A very large number when neither is known.
qint64 availableMemoryBytes();

// Memory kept free beside the picture for the program itself, encoders and buffers.
inline constexpr qint64 MemoryReserveBytes = 256LL * 1024 * 1024;

// Whether a picture of that many bytes may be decoded: it must fit twice (the picture and
// a cell as large as itself, which a 1 × 1 grid asks for) with the reserve left over.
bool pictureFitsInMemory(qint64 pictureBytes, qint64 availableBytes);

// The pixel format the reader's header promises, Format_Invalid when it promises none the
// image class knows: for some broken headers a handler hands back a value outside the enum.
QImage::Format headerFormat(QImageReader& reader);

// Raises OutOfMemory (7) when a picture of that size and format would not fit in the
// memory available now. An unknown size passes: the decoder then decides.
void guardDecodedSize(const QSize& size, QImage::Format format);
// The same for the picture that the reader's header describes.
void guardDecodedSize(QImageReader& reader);

} // namespace pantilo
