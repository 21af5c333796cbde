#include "engine/image/encode/jpegencoder.h"

#include "engine/image/encode/opaquepixels.h"
#include "engine/image/jpegerrors.h"

#include <new>

namespace pantilo {

namespace {

constexpr size_t OutputChunk = 64 * 1024;

// Compressed bytes go straight into a QByteArray that grows in chunks.
struct ByteArrayDestination {
    jpeg_destination_mgr manager;
    QByteArray* bytes;
};

void initDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<ByteArrayDestination*>(info->dest);
    bool ready = true;
    try {
        destination->bytes->resize(OutputChunk);
    } catch (const std::bad_alloc&) {
        ready = false;
    }
    if (!ready)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte = reinterpret_cast<JOCTET*>(destination->bytes->data());
    destination->manager.free_in_buffer = OutputChunk;
}

boolean growDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<ByteArrayDestination*>(info->dest);
    const qsizetype used = destination->bytes->size();
    bool grown = true;
    try {
        destination->bytes->resize(used + qMax<qsizetype>(OutputChunk, used / 2));
    } catch (const std::bad_alloc&) {
        grown = false; // no exception may cross the library's frames
    }
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte =
        reinterpret_cast<JOCTET*>(destination->bytes->data() + used);
    destination->manager.free_in_buffer = size_t(destination->bytes->size() - used);
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<ByteArrayDestination*>(info->dest);
    destination->bytes->resize(destination->bytes->size()
                               - qsizetype(destination->manager.free_in_buffer));
}

// The libjpeg colour space that reads the picture's rows as they are, or JCS_UNKNOWN.
J_COLOR_SPACE directColorSpace(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return JCS_EXT_RGBX;
    case QImage::Format_RGB888:
        return JCS_EXT_RGB;
    case QImage::Format_BGR888:
        return JCS_EXT_BGR;
    case QImage::Format_Grayscale8:
        return JCS_GRAYSCALE;
    default:
        return JCS_UNKNOWN;
    }
}

int componentCount(J_COLOR_SPACE space)
{
    if (space == JCS_GRAYSCALE)
        return 1;
    return space == JCS_EXT_RGB || space == JCS_EXT_BGR ? 3 : 4;
}

} // namespace

bool profileFitsPixels(const QByteArray& profile, bool gray)
{
    // The data colour space of an ICC header, bytes 16 to 19: a CMYK source's profile
    // would mislead every viewer about the RGB pixels written here.
    return profile.size() >= 128 && profile.mid(16, 4) == (gray ? "GRAY" : "RGB ");
}

void startCompressor(jpeg_compress_struct* info, QSize size, J_COLOR_SPACE space, int quality,
                     const QByteArray& profile)
{
    info->image_width = JDIMENSION(size.width());
    info->image_height = JDIMENSION(size.height());
    info->in_color_space = space;
    info->input_components = componentCount(space);
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    // Optimized Huffman tables would save about 7 % of the bytes but double the time
    // (bench/run.sh, 96 MP into 10 × 10): standard tables it is.
    info->optimize_coding = FALSE;
    info->dct_method = JDCT_ISLOW;
    jpeg_start_compress(info, TRUE);
    // libjpeg splits a profile larger than one marker holds over several APP2 markers.
    if (profileFitsPixels(profile, space == JCS_GRAYSCALE))
        jpeg_write_icc_profile(info, reinterpret_cast<const JOCTET*>(profile.constData()),
                               unsigned(profile.size()));
}

namespace {

// Runs the encoder. Kept free of objects with destructors, since an error leaves it with
// longjmp; returns false on failure and sets outOfMemory when that was the cause.
bool compress(const QImage& picture, J_COLOR_SPACE space, int quality, const QByteArray& profile,
              QByteArray* bytes, bool* outOfMemory)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = installJpegErrors(errors);
    ByteArrayDestination destination;
    destination.bytes = bytes;
    destination.manager.init_destination = initDestination;
    destination.manager.empty_output_buffer = growDestination;
    destination.manager.term_destination = termDestination;
    if (setjmp(errors.jump)) {
        *outOfMemory = errors.outOfMemory;
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    startCompressor(&info, picture.size(), space, quality, profile);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

J_COLOR_SPACE jpegInputSpace(QImage::Format format)
{
    return directColorSpace(format);
}

QByteArray encodeJpegBytes(const QImage& picture, int quality, const QByteArray& iccProfile)
{
    if (picture.isNull())
        throw JpegEncodeError();
    QImage source = picture;
    J_COLOR_SPACE space = directColorSpace(source.format());
    if (space == JCS_UNKNOWN) {
        source = opaquePixels(source);
        if (source.isNull())
            throw std::bad_alloc();
        space = directColorSpace(source.format());
    }
    QByteArray bytes;
    bool outOfMemory = false;
    if (!compress(source, space, qBound(0, quality, 100), iccProfile, &bytes, &outOfMemory)) {
        if (outOfMemory)
            throw std::bad_alloc();
        throw JpegEncodeError();
    }
    return bytes;
}

} // namespace pantilo
