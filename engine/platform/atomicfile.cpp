#include "engine/platform/atomicfile.h"

#include "engine/errors/runtimeerror.h"

#include <QSaveFile>

#include <cerrno>

namespace pantilo {

void writeFileAtomically(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw RuntimeError(errorNumberForErrno(errno ? errno : EACCES));
    errno = 0;
    // The write only fills a buffer; a full disk shows at the flush, which commit() would
    // not report (it would rename an empty file into place).
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int writeErrno = errno;
        file.cancelWriting();
        throw RuntimeError(errorNumberForErrno(writeErrno ? writeErrno : ENOSPC));
    }
    errno = 0;
    if (!file.commit())
        throw RuntimeError(errorNumberForErrno(errno ? errno : ENOSPC));
}

} // namespace pantilo
