/*
 * Streams a compressor's output into a pending file and commits it under the path only after
 * compression succeeds. writeCompressedFile opens the pending file in the path's folder, wires
 * three libjpeg destination callbacks to a heap buffer, runs the caller's compression and then
 * commits. The callbacks turn write failures into libjpeg errors after recording the
 * RuntimeError's number, so the write's own error is raised instead of a generic save error.
 */
#include "engine/image/lossless/blockdestination.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/platform/atomicfile.h"
#include "engine/platform/pathroutines.h"

#include <memory>
#include <new>

namespace pantilo {

namespace {

constexpr size_t OutputChunk = 64 * 1024;

// Compressed bytes go to the pending file a chunk at a time. A failed write is kept here and
// leaves the compressor through its error manager: no exception may cross libjpeg's frames.
struct FileDestination {
    // The first member, so the jpeg_destination_mgr pointer libjpeg holds can be cast back to
    // FileDestination.
    jpeg_destination_mgr manager;
    PendingFile* file = nullptr;
    int failedNumber = 0; // the run-time error of the failed write, 0 when none
    int systemError = 0;
    JOCTET buffer[OutputChunk];
};

// Exceptions are caught here because they must not unwind through libjpeg; the failure is kept for
// writeCompressedFile.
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
    // libjpeg calls this only when the buffer is full, so the whole chunk is written.
    if (!flushDestination(destination, OutputChunk))
        ERREXIT(info, JERR_FILE_WRITE);
    initDestination(info);
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    // Writes only the filled part of the last chunk.
    if (!flushDestination(destination, OutputChunk - destination->manager.free_in_buffer))
        ERREXIT(info, JERR_FILE_WRITE);
}

} // namespace

void writeCompressedFile(const QString& path, const BlockCompression& compress)
{
    PendingFile file;
    try {
        file.open(folderOfPath(path));
    } catch (const RuntimeError& error) {
        failJpegFileWrite(error);
    }
    // On the heap because its buffer alone is 64 KiB.
    auto destination = std::make_unique<FileDestination>();
    destination->file = &file;
    destination->manager.init_destination = initDestination;
    destination->manager.empty_output_buffer = emptyDestination;
    destination->manager.term_destination = termDestination;
    bool outOfMemory = false;
    if (!compress(&destination->manager, &outOfMemory)) {
        // A recorded write failure takes precedence over the compressor's own error.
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

} // namespace pantilo
