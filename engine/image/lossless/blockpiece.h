#pragma once

#include "engine/image/jpegerrors.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

namespace pantilo {

// The blocks of a JPEG source read whole with jpeg_read_coefficients, and what every piece
// cut from them carries: the source's colour profile.
struct SourceBlocks {
    jpeg_decompress_struct* info = nullptr;
    jvirt_barray_ptr* arrays = nullptr;
    QByteArray iccProfile;
    int orientation = 1; // the source's EXIF orientation, which the pieces keep
};

// Writes the stored rectangle (its top left on block lines) of the source as a JPEG file at
// path, from the source's blocks as they are: no pixel is decoded or encoded again. The piece
// keeps the source's quantisation tables, colour space and sampling; its Huffman tables are
// made for it (a progressive source gives a progressive piece, an arithmetic-coded one an
// arithmetic-coded piece), and it carries the headers a re-encoded piece carries (JFIF, or
// Adobe for RGB, CMYK and YCCK) and the colour profile. The file appears whole under path or
// not at all; failures raise what writing a JPEG piece raises (error 5 "Cannot save the
// image. GDI+ Error:<status>").
void writeBlockPiece(const SourceBlocks& source, const QRect& stored, const QString& path);

// A digest of the blocks of the stored rectangle (its top left on block lines) and of the
// quantisation tables that give them their values: two files whose pictures have the same
// digest decode to the same pixels. A piece written from the rectangle has the digest of its
// own whole picture.
QByteArray blockDigest(const SourceBlocks& source, const QRect& stored);

// Whether the source's Huffman tables are the standard ones that a compressor starts with
// (jpeg_set_defaults), as most cameras write them.
bool hasStandardTables(const jpeg_decompress_struct& source, const jpeg_compress_struct& target);

// Component's blocks across and down a picture of that size, as the compressor counts them
// (a partial block counted whole).
QSize componentBlocks(const jpeg_decompress_struct& source, int component, QSize size);

// Bytes the blocks of every component of a picture of that stored size take in libjpeg's
// arrays (64 coefficients of 2 bytes a block, whole coded units of them).
qint64 blockBytes(const jpeg_decompress_struct& source, const QSize& storedSize);

// What writing one piece takes beside the source's blocks, whatever its size: the
// compressor's state, its Huffman statistics and the output buffer; the piece's blocks are
// read where the source holds them.
inline constexpr qint64 PieceWriterBytes = 1024 * 1024;

} // namespace pantilo
