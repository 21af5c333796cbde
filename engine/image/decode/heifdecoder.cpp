/*
 * Decodes HEIF-family files through libheif's C interface. open reads the file into a context and
 * takes its primary image handle; the decoder owns both and frees them in its destructor. size and
 * format come from the handle alone. read decodes the whole picture, copies its interleaved rows
 * into a QImage and attaches the handle's colour profile.
 */
#include "engine/image/decode/heifdecoder.h"

#include "engine/platform/nativepath.h"

#include <QColorSpace>

#include <libheif/heif.h>

#include <cstring>
#include <new>

namespace pantilo {

namespace {

QByteArray colourProfile(const heif_image_handle* handle)
{
    // A handle without a profile reports size 0, which gives an empty array and so no profile; a
    // failed read gives none either.
    QByteArray profile(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
    if (profile.isEmpty()
        || heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return {};
    return profile;
}

// The decoded rows copied into a picture of their own (libheif's rows have a stride of
// their own, and the image is freed with its context).
QImage copiedRows(const heif_image* image, QImage::Format format)
{
    int stride = 0;
    // The interleaved plane holds every channel, and its stride may exceed a row's bytes, so rows
    // are copied one at a time: a 1000-pixel RGB row copies 3000 bytes, read from y × stride.
    const uint8_t* rows = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (!rows || width < 1 || height < 1)
        return {};
    QImage picture(width, height, format);
    // Width and height are positive here, so a null picture means its memory could not be
    // allocated.
    if (picture.isNull())
        throw std::bad_alloc();
    const qsizetype rowBytes = qsizetype(width) * (format == QImage::Format_RGBA8888 ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), rows + qsizetype(y) * stride, size_t(rowBytes));
    return picture;
}

} // namespace

std::unique_ptr<OwnDecoder> HeifDecoder::open(const QString& path)
{
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    const QByteArray file = nativePath(path);
    // On either failure the context is freed here, since no decoder takes ownership of it.
    if (heif_context_read_from_file(context, file.constData(), nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok) {
        heif_context_free(context);
        return nullptr;
    }
    return std::unique_ptr<OwnDecoder>(new HeifDecoder(context, handle));
}

HeifDecoder::HeifDecoder(heif_context* context, heif_image_handle* handle)
    : m_context(context), m_handle(handle)
{
}

HeifDecoder::~HeifDecoder()
{
    heif_image_handle_release(m_handle);
    heif_context_free(m_context);
}

// As shown: libheif gives the size after the file's rotation.
QSize HeifDecoder::size() const
{
    return {heif_image_handle_get_width(m_handle), heif_image_handle_get_height(m_handle)};
}

QImage::Format HeifDecoder::format() const
{
    return heif_image_handle_has_alpha_channel(m_handle) ? QImage::Format_RGBA8888
                                                         : QImage::Format_RGB888;
}

QImage HeifDecoder::read() const
{
    const QImage::Format wanted = format();
    // The chroma follows format(), so libheif's bytes come in the QImage format's order: R, G, B,
    // then A when there is alpha.
    const heif_chroma chroma = wanted == QImage::Format_RGBA8888 ? heif_chroma_interleaved_RGBA
                                                                 : heif_chroma_interleaved_RGB;
    heif_image* decodedImage = nullptr;
    const heif_error decoded = heif_decode_image(m_handle, &decodedImage, heif_colorspace_RGB,
                                                 chroma, nullptr); // with the file's turning
    // The image is released on every return below, including when bad_alloc is thrown.
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(decodedImage,
                                                                         heif_image_release);
    // A lack of memory is thrown; any other decoding error gives a null picture.
    if (decoded.code == heif_error_Memory_allocation_error)
        throw std::bad_alloc();
    if (decoded.code != heif_error_Ok || !image)
        return {};
    QImage picture = copiedRows(image.get(), wanted);
    const QByteArray profile = colourProfile(m_handle);
    if (!picture.isNull() && !profile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(profile));
    return picture;
}

} // namespace pantilo
