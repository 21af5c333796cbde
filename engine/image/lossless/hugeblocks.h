#pragma once

#include "engine/image/jpegerrors.h"

namespace pantilo {

// Has the system back the arrays that jpeg_read_coefficients fills with huge pages where it
// allows them (transparent huge pages on request): the arrays of a 12-megapixel photo take
// 36 MB, whose first touch one 4 KB page at a time costs about as much as decoding the
// blocks' codes (bench/lossless.sh). Only a hint: where it does not take, nothing changes.
//
// The decompressor's memory manager is watched for the arrays it is asked for (its
// client_data points to the watch); once they are allocated, before the first block is read,
// adviseHugePages finds where each lies and gives the hint.
struct HugeBlockArrays {
    struct Array {
        jvirt_barray_ptr array;
        JDIMENSION blocksPerRow;
        JDIMENSION rows;
    };
    static constexpr int Capacity = 2 * MAX_COMPONENTS;
    Array arrays[Capacity];
    int count = 0;
    bool advised = false;
    jvirt_barray_ptr (*request)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION,
                                JDIMENSION) = nullptr;
};

// Starts watching info's memory manager; call after jpeg_create_decompress.
void watchBlockArrays(jpeg_decompress_struct* info, HugeBlockArrays* watch);
// Gives the hint for the arrays allocated so far, once; from the progress monitor.
void adviseHugePages(j_common_ptr info);
// Gives the hint for one array of info's once it is realised. Its first row is accessed for
// writing when writable (an array not zeroed first may not be read before it is written),
// else for reading.
void adviseArrayHugePages(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION blocksPerRow,
                          JDIMENSION rows, bool writable);

} // namespace pantilo
