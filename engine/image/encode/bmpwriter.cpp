#include "engine/image/encode/bmpwriter.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/atomicfile.h"

#include <QBuffer>

namespace pantilo {

void writeBmp(const QImage& picture, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP"))
        throw RuntimeError(InvalidPicture);
    writeFileAtomically(bytes, path);
}

} // namespace pantilo
