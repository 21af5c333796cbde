#include "engine/image/lossless/hugeblocks.h"

#include <QtGlobal>

#include <sys/mman.h>

namespace pantilo {

namespace {

constexpr quintptr HugePage = 2 * 1024 * 1024;

// libjpeg's memory manager makes an array in memory of chunks of at most this many bytes,
// each of whole rows; the first row starts the first chunk.
constexpr quint64 LargestChunk = 1000000000;

jvirt_barray_ptr requestWatched(j_common_ptr info, int pool, boolean preZero,
                                JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess)
{
    auto* watch = static_cast<HugeBlockArrays*>(info->client_data);
    const jvirt_barray_ptr array =
        watch->request(info, pool, preZero, blocksPerRow, rows, maxAccess);
    if (watch->count < HugeBlockArrays::Capacity)
        watch->arrays[watch->count++] = {array, blocksPerRow, rows};
    return array;
}

void adviseRange(const void* start, quint64 bytes)
{
    const quintptr from = (quintptr(start) + HugePage - 1) & ~(HugePage - 1);
    const quintptr to = (quintptr(start) + bytes) & ~(HugePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

void watchBlockArrays(jpeg_decompress_struct* info, HugeBlockArrays* watch)
{
    watch->request = info->mem->request_virt_barray;
    info->client_data = watch;
    info->mem->request_virt_barray = requestWatched;
}

void adviseHugePages(j_common_ptr info)
{
    auto* watch = static_cast<HugeBlockArrays*>(info->client_data);
    if (!watch || watch->advised || watch->count == 0) // no arrays asked for yet
        return;
    watch->advised = true;
    for (int index = 0; index < watch->count; ++index) {
        const HugeBlockArrays::Array& array = watch->arrays[index];
        adviseArrayHugePages(info, array.array, array.blocksPerRow, array.rows, false);
    }
}

void adviseArrayHugePages(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION blocksPerRow,
                          JDIMENSION rows, bool writable)
{
    const quint64 rowBytes = quint64(blocksPerRow) * sizeof(JBLOCK);
    if (rowBytes == 0)
        return;
    const quint64 chunkRows = qMin<quint64>(rows, LargestChunk / rowBytes);
    // Accessing the first row touches (and zeroes, when read) that row alone.
    const JBLOCKARRAY first =
        info->mem->access_virt_barray(info, array, 0, 1, writable ? TRUE : FALSE);
    adviseRange(first[0], chunkRows * rowBytes);
}

} // namespace pantilo
