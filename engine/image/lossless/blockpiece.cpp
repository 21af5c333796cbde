#include "engine/image/lossless/blockpiece.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/lossless/blockdestination.h"

#include <QCryptographicHash>

#include <cstring>

namespace pantilo {

namespace {

JDIMENSION roundUp(JDIMENSION value, int multiple)
{
    return (value + JDIMENSION(multiple) - 1) / JDIMENSION(multiple) * JDIMENSION(multiple);
}

bool sameTable(const JHUFF_TBL* a, const JHUFF_TBL* b)
{
    if (!a || !b)
        return a == b;
    return std::memcmp(a->bits, b->bits, sizeof(a->bits)) == 0
           && std::memcmp(a->huffval, b->huffval, sizeof(a->huffval)) == 0;
}

// The piece's colour space, sampling and quantisation tables are the source's; its entropy
// coding follows the source's kind. A source coded with the standard Huffman tables gives
// pieces coded with them (tables made for each piece would save about 3 % of the bytes but
// cost a quarter of the time: bench/lossless.sh); one with tables of its own, pieces with
// tables made for them, so that they are not larger than their share of the source (5 %
// larger with the standard tables).
void setUpPiece(const jpeg_decompress_struct& source, const QRect& stored,
                jpeg_compress_struct* piece)
{
    jpeg_copy_critical_parameters(const_cast<j_decompress_ptr>(&source), piece);
    piece->image_width = JDIMENSION(stored.width());
    piece->image_height = JDIMENSION(stored.height());
    piece->restart_interval = source.restart_interval;
    if (source.arith_code)
        piece->arith_code = TRUE;
    else
        piece->optimize_coding = !hasStandardTables(source, *piece);
    if (source.progressive_mode)
        jpeg_simple_progression(piece);
}

// Gives the piece arrays whose rows are the source's rows of the piece's blocks, each row
// starting at the piece's first block: the piece is compressed straight from the source's
// blocks, with no copy. An array that the memory manager holds in memory (libjpeg-turbo holds
// every array in memory) hands out its own table of row pointers when accessed; that table is
// pointed at the source's rows. The arrays' own rows are one block wide, so they cost next to
// nothing. The compressor only reads the blocks.
void lendSourceRows(const SourceBlocks& source, const QRect& stored, jpeg_compress_struct* piece,
                    jvirt_barray_ptr* arrays)
{
    jpeg_decompress_struct* info = source.info;
    const auto common = reinterpret_cast<j_common_ptr>(piece);
    QSize blocks[MAX_COMPONENTS];
    for (int component = 0; component < info->num_components; ++component) {
        blocks[component] = componentBlocks(*info, component, stored.size());
        const JDIMENSION rows = roundUp(JDIMENSION(blocks[component].height()),
                                        info->comp_info[component].v_samp_factor);
        arrays[component] =
            piece->mem->request_virt_barray(common, JPOOL_IMAGE, FALSE, 1, rows, rows);
    }
    piece->mem->realize_virt_arrays(common);
    for (int component = 0; component < info->num_components; ++component) {
        const auto unitRows = JDIMENSION(info->comp_info[component].v_samp_factor);
        const JDIMENSION rows = roundUp(JDIMENSION(blocks[component].height()), int(unitRows));
        // The piece starts on a coded unit: its offset in blocks is exact.
        const QSize offset = componentBlocks(*info, component, QSize(stored.x(), stored.y()));
        JBLOCKARRAY lent = piece->mem->access_virt_barray(common, arrays[component], 0, rows, TRUE);
        for (JDIMENSION row = 0; row < rows; row += unitRows) {
            JBLOCKARRAY from = info->mem->access_virt_barray(
                reinterpret_cast<j_common_ptr>(info), source.arrays[component],
                row + JDIMENSION(offset.height()), unitRows, FALSE);
            for (JDIMENSION line = 0; line < unitRows; ++line)
                lent[row + line] = from[line] + offset.width();
        }
    }
}

// Runs the compressor over the piece's blocks. Kept free of objects with destructors, since
// an error leaves it with longjmp; returns false on failure and sets outOfMemory when that
// was the cause.
bool compressPiece(const SourceBlocks& source, const QRect& stored,
                   jpeg_destination_mgr* destination, bool* outOfMemory)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = installJpegErrors(errors);
    if (setjmp(errors.jump)) {
        *outOfMemory = errors.outOfMemory;
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = destination;
    setUpPiece(*source.info, stored, &info);
    jvirt_barray_ptr arrays[MAX_COMPONENTS];
    lendSourceRows(source, stored, &info, arrays);
    jpeg_write_coefficients(&info, arrays);
    if (source.orientation != 1) {
        const OrientationSegment exif(source.orientation); // trivially destroyed
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.bytes, sizeof exif.bytes);
    }
    // As on a re-encoded piece: the profile in APP2 markers right after the JFIF or Adobe one.
    if (!source.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(source.iccProfile.data()),
                               unsigned(source.iccProfile.size()));
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool onBlockLines(const jpeg_decompress_struct& source, const QRect& stored)
{
    const QRect picture(0, 0, int(source.image_width), int(source.image_height));
    return !stored.isEmpty() && picture.contains(stored)
           && stored.x() % (source.max_h_samp_factor * DCTSIZE) == 0
           && stored.y() % (source.max_v_samp_factor * DCTSIZE) == 0;
}

} // namespace

bool hasStandardTables(const jpeg_decompress_struct& source, const jpeg_compress_struct& piece)
{
    for (int table = 0; table < NUM_HUFF_TBLS; ++table) {
        if (!sameTable(source.dc_huff_tbl_ptrs[table], piece.dc_huff_tbl_ptrs[table])
            || !sameTable(source.ac_huff_tbl_ptrs[table], piece.ac_huff_tbl_ptrs[table]))
            return false;
    }
    return true;
}

QSize componentBlocks(const jpeg_decompress_struct& source, int component, QSize size)
{
    const jpeg_component_info& shape = source.comp_info[component];
    const qint64 across = qint64(source.max_h_samp_factor) * DCTSIZE;
    const qint64 down = qint64(source.max_v_samp_factor) * DCTSIZE;
    return QSize(int((size.width() * qint64(shape.h_samp_factor) + across - 1) / across),
                 int((size.height() * qint64(shape.v_samp_factor) + down - 1) / down));
}

QByteArray blockDigest(const SourceBlocks& source, const QRect& stored)
{
    const jpeg_decompress_struct& info = *source.info;
    // BLAKE2b: twice as fast as SHA-256 here, and these are the whole picture's blocks.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    for (int component = 0; component < info.num_components; ++component) {
        const jpeg_component_info& shape = info.comp_info[component];
        const JQUANT_TBL* table = info.quant_tbl_ptrs[shape.quant_tbl_no];
        if (table)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(table->quantval),
                                        sizeof(table->quantval)));
        const QSize offset = componentBlocks(info, component, QSize(stored.x(), stored.y()));
        const QSize end =
            componentBlocks(info, component, QSize(stored.right() + 1, stored.bottom() + 1));
        const auto rowBytes = qsizetype(end.width() - offset.width()) * qsizetype(sizeof(JBLOCK));
        for (int row = offset.height(); row < end.height(); ++row) {
            JBLOCKARRAY blocks =
                info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(source.info),
                                             source.arrays[component], JDIMENSION(row), 1, FALSE);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(blocks[0] + offset.width()),
                                        rowBytes));
        }
    }
    return "blake2b:" + hash.result().toHex();
}

void writeBlockPiece(const SourceBlocks& source, const QRect& stored, const QString& path)
{
    if (!source.info || !source.arrays || path.isEmpty() || !onBlockLines(*source.info, stored))
        failJpegSave(ImagingInvalidParameter);
    writeCompressedFile(path, [&](jpeg_destination_mgr* destination, bool* outOfMemory) {
        return compressPiece(source, stored, destination, outOfMemory);
    });
}

qint64 blockBytes(const jpeg_decompress_struct& source, const QSize& storedSize)
{
    qint64 blocks = 0;
    for (int component = 0; component < source.num_components; ++component) {
        const jpeg_component_info& shape = source.comp_info[component];
        const QSize count = componentBlocks(source, component, storedSize);
        blocks += qint64(roundUp(JDIMENSION(count.width()), shape.h_samp_factor))
                  * qint64(roundUp(JDIMENSION(count.height()), shape.v_samp_factor));
    }
    return blocks * qint64(sizeof(JBLOCK));
}

} // namespace pantilo
