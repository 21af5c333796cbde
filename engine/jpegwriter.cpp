/*
 * Encodes the picture as JPEG into memory with Qt's image writer, then writes the bytes to path
 * atomically. A failure in either step raises InvalidCall with the same message and status 1.
 */
#include "jpegwriter.h"

#include "bmpwriter.h"
#include "runtimeerror.h"

#include <QBuffer>
#include <QImageWriter>

namespace pantilo {

namespace {
constexpr int GenericError = 1;
}

void SavePictureAsJPG(const QImage& picture, const QString& path, quint8 quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The quality arrives as 0 to 255 and is capped at the encoder's 100, so 200 is written as
    // 100.
    writer.setQuality(qMin<int>(quality, 100));
    if (!writer.write(picture))
        throw RuntimeError(InvalidCall, QStringLiteral("Cannot save the image. GDI+ Error:%1")
                                            .arg(GenericError));
    try {
        writeFileAtomically(bytes, path);
    } catch (const RuntimeError&) {
        throw RuntimeError(InvalidCall,
                           QStringLiteral("Cannot save the image. GDI+ Error:%1").arg(GenericError));
    }
}

} // namespace pantilo
