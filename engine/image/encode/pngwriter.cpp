#include "engine/image/encode/pngwriter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/atomicfile.h"

#include <QBuffer>
#include <QImageWriter>

namespace pantilo {

void writePng(const QImage& picture, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    // Speed over the last few per cent of size: pieces are written in bulk.
    writer.setCompression(1);
    if (!writer.write(picture))
        throw RuntimeError(InvalidPicture);
    writeFileAtomically(bytes, path);
}

} // namespace pantilo
