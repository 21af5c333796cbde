#include "engine/image/lossless/blockpiece.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/pathroutines.h"

#include <cstring>
#include <memory>
#include <new>

namespace pantilo {

namespace {

constexpr size_t OutputChunk = 64 * 1024;

// Compressed bytes go to the piece's pending file a chunk at a time. A failed write is kept
// here and leaves the compressor through its error manager: no exception may cross
// libjpeg's frames.
struct FileDestination {
    jpeg_destination_mgr manager;
    PendingFile* file = nullptr;
    int failedNumber = 0; // the run-time error of the failed write, 0 when none
    int systemError = 0;
    JOCTET buffer[OutputChunk];
};

bool flushDestination(FileDestination* destination, size_t count)
{
    try {
        destination->file->write(reinterpret_cast<const char*>(destination->buffer), qint64(count));
        return true;
    } catch (const RuntimeError& error) {
        destination->failedNumber = error.number();
        destination->systemError = error.systemError();
    } catch (const std::bad_alloc&) {
        destination->failedNumber = OutOfMemory;
    }
    return false;
}

void initDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = OutputChunk;
}

boolean emptyDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    if (!flushDestination(destination, OutputChunk))
        ERREXIT(info, JERR_FILE_WRITE);
    initDestination(info);
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    if (!flushDestination(destination, OutputChunk - destination->manager.free_in_buffer))
        ERREXIT(info, JERR_FILE_WRITE);
}

JDIMENSION roundUp(JDIMENSION value, int multiple)
{
    return (value + JDIMENSION(multiple) - 1) / JDIMENSION(multiple) * JDIMENSION(multiple);
}

// Component's blocks across and down a picture of that size, as the compressor counts them.
QSize componentBlocks(const jpeg_decompress_struct& source, int component, QSize size)
{
    const jpeg_component_info& shape = source.comp_info[component];
    const qint64 across = qint64(source.max_h_samp_factor) * DCTSIZE;
    const qint64 down = qint64(source.max_v_samp_factor) * DCTSIZE;
    return QSize(int((size.width() * qint64(shape.h_samp_factor) + across - 1) / across),
                 int((size.height() * qint64(shape.v_samp_factor) + down - 1) / down));
}

bool sameTable(const JHUFF_TBL* a, const JHUFF_TBL* b)
{
    if (!a || !b)
        return a == b;
    return std::memcmp(a->bits, b->bits, sizeof(a->bits)) == 0
           && std::memcmp(a->huffval, b->huffval, sizeof(a->huffval)) == 0;
}

// Whether the source's Huffman tables are the standard ones that the piece starts with, as
// most cameras write them.
bool standardTables(const jpeg_decompress_struct& source, const jpeg_compress_struct& piece)
{
    for (int table = 0; table < NUM_HUFF_TBLS; ++table) {
        if (!sameTable(source.dc_huff_tbl_ptrs[table], piece.dc_huff_tbl_ptrs[table])
            || !sameTable(source.ac_huff_tbl_ptrs[table], piece.ac_huff_tbl_ptrs[table]))
            return false;
    }
    return true;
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
        piece->optimize_coding = !standardTables(source, *piece);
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

// The EXIF segment of a piece that keeps its source's stored blocks and so its orientation:
// a big-endian TIFF header and one directory with the Orientation tag alone. The tag copy
// leaves out the source's Orientation, so the piece keeps this one.
struct OrientationSegment {
    JOCTET bytes[32] = {'E',  'x',  'i', 'f', 0, 0,                   // identifier
                        'M',  'M',  0,   42,  0, 0, 0, 8,             // TIFF header
                        0,    1,                                      // one entry: Orientation,
                        0x01, 0x12, 0,   3,   0, 0, 0, 1, 0, 1, 0, 0, // a SHORT
                        0,    0,    0,   0};                          // no next directory
    explicit OrientationSegment(int orientation) { bytes[25] = JOCTET(orientation); }
};

// Runs the compressor over the piece's blocks. Kept free of objects with destructors, since
// an error leaves it with longjmp; returns false on failure and sets outOfMemory when that
// was the cause.
bool compressPiece(const SourceBlocks& source, const QRect& stored, FileDestination* destination,
                   bool* outOfMemory)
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
    info.dest = &destination->manager;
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

void writeBlockPiece(const SourceBlocks& source, const QRect& stored, const QString& path)
{
    if (!source.info || !source.arrays || path.isEmpty() || !onBlockLines(*source.info, stored))
        failJpegSave(ImagingInvalidParameter);
    PendingFile file;
    try {
        file.open(folderOfPath(path));
    } catch (const RuntimeError& error) {
        failJpegFileWrite(error);
    }
    auto destination = std::make_unique<FileDestination>();
    destination->file = &file;
    destination->manager.init_destination = initDestination;
    destination->manager.empty_output_buffer = emptyDestination;
    destination->manager.term_destination = termDestination;
    bool outOfMemory = false;
    if (!compressPiece(source, stored, destination.get(), &outOfMemory)) {
        if (destination->failedNumber != 0)
            failJpegFileWrite(
                RuntimeError(destination->failedNumber, {}, destination->systemError));
        failJpegSave(outOfMemory ? ImagingOutOfMemory : ImagingGenericError);
    }
    try {
        file.commit(path);
    } catch (const RuntimeError& error) {
        failJpegFileWrite(error);
    }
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
