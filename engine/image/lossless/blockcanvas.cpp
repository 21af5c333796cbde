/*
 * Builds one JPEG file from the quantised DCT blocks of several pieces without decoding them. The
 * constructor copies a sample piece's coding parameters into a libjpeg compressor and allocates
 * one block array per component, sized for the whole stored picture. place then copies rectangles
 * of blocks from each piece into those arrays, at block positions worked out from pixel
 * coordinates. write hands the arrays to jpeg_write_coefficients through writeCompressedFile.
 * Every libjpeg call runs under a setjmp, so compressor failures come back as false and become
 * RuntimeError outside the jump.
 */
#include "engine/image/lossless/blockcanvas.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/lossless/blockdestination.h"
#include "engine/image/lossless/hugeblocks.h"

#include <cstring>

namespace pantilo {

// Owns the compressor and the per-component geometry that setUp fills and place and compress read.
// Copying is deleted because the destructor destroys info.
struct BlockCanvas::State {
    jpeg_compress_struct info;
    JpegErrors errors;
    bool created = false;
    jvirt_barray_ptr arrays[MAX_COMPONENTS] = {};
    QSize blocks[MAX_COMPONENTS]; // each component's blocks across and down
    // Each component's sampling factors, which every placed part must match so that blocks map one
    // to one.
    QSize sampling[MAX_COMPONENTS];
    JDIMENSION columns[MAX_COMPONENTS] = {}; // each array's blocks across: whole coded units
    JDIMENSION rows[MAX_COMPONENTS] = {};    // and down
    QSize largestSampling;
    bool progressive = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        // Only after jpeg_create_compress has run, since a failure before it leaves info unset.
        if (created)
            jpeg_destroy_compress(&info);
    }

    // Runs a statement of the compressor; false when it gave up. The statement keeps objects
    // with destructors out of the way of the jump.
    template <typename Statement> bool guarded(Statement&& statement)
    {
        // An error inside statement jumps back here, but the target is valid only while guarded
        // runs, so compress sets its own.
        if (setjmp(errors.jump))
            return false;
        statement();
        return true;
    }

    // Component's blocks from the canvas's origin to a point on block lines (or its edge).
    QSize blocksTo(int component, const QPoint& point) const
    {
        // With 4:2:0 (largest sampling 2 × 2) at x = 1024: for luma (factor 2), (1024·2 + 15) / 16
        // = 128 blocks; for chroma (factor 1), (1024 + 15) / 16 = 64. Rounding up counts a point
        // inside a partial block as past it.
        const qint64 across = qint64(largestSampling.width()) * DCTSIZE;
        const qint64 down = qint64(largestSampling.height()) * DCTSIZE;
        return QSize(int((point.x() * qint64(sampling[component].width()) + across - 1) / across),
                     int((point.y() * qint64(sampling[component].height()) + down - 1) / down));
    }

    void setUp(const SourceBlocks& like, const QSize& storedSize)
    {
        jpeg_decompress_struct* source = like.info;
        jpeg_create_compress(&info);
        created = true;
        // Takes colour space, sampling and quantisation tables from the source. The size set next
        // overrides the source's.
        jpeg_copy_critical_parameters(source, &info);
        info.image_width = JDIMENSION(storedSize.width());
        info.image_height = JDIMENSION(storedSize.height());
        info.restart_interval = source->restart_interval;
        // Coded as the pieces are: with the standard Huffman tables when they are, else
        // with tables made for the picture.
        info.arith_code = source->arith_code;
        // This must follow jpeg_copy_critical_parameters, which sets the defaults, so that info
        // holds the standard Huffman tables that hasStandardTables compares against; arithmetic
        // coding needs no Huffman tables.
        info.optimize_coding = !source->arith_code && !hasStandardTables(*source, info);
        // Only recorded here; compress applies the scan script just before writing.
        progressive = source->progressive_mode;
        largestSampling = QSize(source->max_h_samp_factor, source->max_v_samp_factor);
        const auto common = reinterpret_cast<j_common_ptr>(&info);
        for (int component = 0; component < source->num_components; ++component) {
            const jpeg_component_info& shape = source->comp_info[component];
            sampling[component] = QSize(shape.h_samp_factor, shape.v_samp_factor);
            blocks[component] = componentBlocks(*source, component, storedSize);
            // Rounded up to whole coded units because the compressor reads whole MCUs. For
            // example, 125 luma blocks across with h factor 2 gives 126 columns.
            const auto across = JDIMENSION((blocks[component].width() + shape.h_samp_factor - 1)
                                           / shape.h_samp_factor * shape.h_samp_factor);
            const auto down = JDIMENSION((blocks[component].height() + shape.v_samp_factor - 1)
                                         / shape.v_samp_factor * shape.v_samp_factor);
            // Not zeroed first: every block the compressor reads is placed (zeroing would
            // write the whole picture's blocks once more).
            arrays[component] = info.mem->request_virt_barray(
                common, JPOOL_IMAGE, FALSE, across, down, JDIMENSION(shape.v_samp_factor));
            columns[component] = across;
            rows[component] = down;
        }
        // Every array must be requested before this call allocates them, and access_virt_barray is
        // valid only afterwards.
        info.mem->realize_virt_arrays(common);
        for (int component = 0; component < source->num_components; ++component)
            adviseArrayHugePages(common, arrays[component], JDIMENSION(blocks[component].width()),
                                 rows[component], true);
    }

    // The rows of a coded unit below the picture's last blocks: the compressor reads none of
    // their blocks, but the array holds them as written only once they are accessed so.
    void closeLastRows()
    {
        const auto common = reinterpret_cast<j_common_ptr>(&info);
        for (int component = 0; component < info.num_components; ++component) {
            const auto written = JDIMENSION(blocks[component].height());
            // Only when rounding added rows. For example, 75 luma block rows with v factor 2 are
            // held as 76, so row 75 is accessed for writing once.
            if (rows[component] > written)
                info.mem->access_virt_barray(common, arrays[component], written,
                                             rows[component] - written, TRUE);
        }
    }

    // Copies count blocks of each row from the part's rows to the canvas's.
    void copyRows(const SourceBlocks& part, int component, const QPoint& from, const QPoint& to,
                  const QSize& count)
    {
        const auto partCommon = reinterpret_cast<j_common_ptr>(part.info);
        const auto common = reinterpret_cast<j_common_ptr>(&info);
        // One row per access keeps each access within the row count the arrays were requested
        // with; the TRUE access marks the canvas row as written.
        for (int row = 0; row < count.height(); ++row) {
            JBLOCKARRAY in = part.info->mem->access_virt_barray(
                partCommon, part.arrays[component], JDIMENSION(from.y() + row), 1, FALSE);
            JBLOCKARRAY out = info.mem->access_virt_barray(common, arrays[component],
                                                           JDIMENSION(to.y() + row), 1, TRUE);
            // A row's blocks are contiguous, so one memcpy copies them all. place checks the
            // bounds before this runs.
            std::memcpy(out[0] + to.x(), in[0] + from.x(), size_t(count.width()) * sizeof(JBLOCK));
        }
    }

    bool compress(jpeg_destination_mgr* destination, int orientation, const QByteArray& iccProfile,
                  bool* outOfMemory)
    {
        // Sets outOfMemory so that writeCompressedFile can choose between an out-of-memory and a
        // generic error.
        if (setjmp(errors.jump)) {
            *outOfMemory = errors.outOfMemory;
            return false;
        }
        info.dest = destination;
        // Must come before jpeg_write_coefficients, which starts reading the arrays.
        closeLastRows();
        // jpeg_simple_progression must follow the other parameters and precede
        // jpeg_write_coefficients.
        if (progressive)
            jpeg_simple_progression(&info);
        jpeg_write_coefficients(&info, arrays);
        // Orientation 1 is the default, so no EXIF segment is written for it.
        if (orientation != 1) {
            const OrientationSegment exif(orientation); // trivially destroyed
            // libjpeg accepts markers only after jpeg_write_coefficients and before the scan data,
            // hence this order.
            jpeg_write_marker(&info, JPEG_APP0 + 1, exif.bytes, sizeof exif.bytes);
        }
        if (!iccProfile.isEmpty())
            jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(iccProfile.constData()),
                                   unsigned(iccProfile.size()));
        // Entropy-codes all the arrays and ends with the destination's term_destination, so every
        // block read must have been placed by now.
        jpeg_finish_compress(&info);
        return true;
    }
};

BlockCanvas::BlockCanvas(const SourceBlocks& like, const QSize& storedSize)
    : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    // The error manager must be in place before any libjpeg call, including jpeg_create_compress
    // in setUp.
    state.info.err = installJpegErrors(state.errors);
    // Missing info or an empty size raises without any libjpeg call. A libjpeg failure raises
    // OutOfMemory when the error manager flagged it.
    if (!like.info || storedSize.isEmpty()
        || !state.guarded([&] { state.setUp(like, storedSize); }))
        throw RuntimeError(state.errors.outOfMemory ? OutOfMemory : InvalidPropertyValue);
}

BlockCanvas::~BlockCanvas() = default;

void BlockCanvas::place(const SourceBlocks& part, const QRect& from, const QPoint& at)
{
    State& state = *m_state;
    const jpeg_decompress_struct& source = *part.info;
    // Parts must match the canvas's component count and sampling so that blocks copy one to one.
    if (source.num_components != state.info.num_components || !part.arrays)
        throw RuntimeError(InvalidPropertyValue);
    for (int component = 0; component < source.num_components; ++component) {
        const jpeg_component_info& shape = source.comp_info[component];
        if (QSize(shape.h_samp_factor, shape.v_samp_factor) != state.sampling[component])
            throw RuntimeError(InvalidPropertyValue);
        const QSize start = componentBlocks(source, component, QSize(from.x(), from.y()));
        // right() + 1 and bottom() + 1 give the exclusive pixel edge, so end is the exclusive
        // block edge.
        const QSize end =
            componentBlocks(source, component, QSize(from.right() + 1, from.bottom() + 1));
        const QSize to = state.blocksTo(component, at);
        const QSize count(end.width() - start.width(), end.height() - start.height());
        const QSize partBlocks = componentBlocks(
            source, component, QSize(int(source.image_width), int(source.image_height)));
        // Rejects empty copies, reads past the part's blocks and writes past the canvas's filled
        // blocks.
        if (count.isEmpty() || end.width() > partBlocks.width()
            || end.height() > partBlocks.height()
            || to.width() + count.width() > state.blocks[component].width()
            || to.height() + count.height() > state.blocks[component].height())
            throw RuntimeError(InvalidPropertyValue);
        const QPoint fromBlock(start.width(), start.height());
        const QPoint toBlock(to.width(), to.height());
        // A libjpeg failure while copying is reported as an invalid value, never as out of memory.
        if (!state.guarded([&] { state.copyRows(part, component, fromBlock, toBlock, count); }))
            throw RuntimeError(InvalidPropertyValue);
    }
}

void BlockCanvas::write(const QString& path, int orientation, const QByteArray& iccProfile)
{
    // writeCompressedFile supplies the destination and turns a false return into an error.
    writeCompressedFile(path, [&](jpeg_destination_mgr* destination, bool* outOfMemory) {
        return m_state->compress(destination, orientation, iccProfile, outOfMemory);
    });
}

qint64 BlockCanvas::bytesFor(const SourceBlocks& like, const QSize& storedSize)
{
    // Gives 0 when like has no decompressor.
    return like.info ? blockBytes(*like.info, storedSize) : 0;
}

} // namespace pantilo
