/*
 * Turns an image file into a pointer, raising InvalidPicture when it loads as no image.
 */
#include "cursorfile.h"

#include "runtimeerror.h"

#include <QPixmap>

namespace pantilo {

QCursor LoadCursorFile(const QString& path)
{
    QPixmap image(path);
    if (image.isNull())
        throw RuntimeError(InvalidPicture);
    return QCursor(image);
}

} // namespace pantilo
