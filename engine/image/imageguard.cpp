#include "engine/image/imageguard.h"

#include "engine/errors/runtimeerror.h"

#include <QFile>
#include <QRegularExpression>

#include <limits>
#include <type_traits>
#include <unistd.h>

namespace pantilo {

namespace {

constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();

// The first number in a small system file, or -1 when it cannot be read ("max" included).
qint64 numberInFile(const QString& path, const QRegularExpression& pattern)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(file.read(65536)));
    bool ok = false;
    const qint64 value = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
    return ok ? value : -1;
}

qint64 systemAvailableBytes()
{
    static const QRegularExpression memAvailable(QStringLiteral("MemAvailable:\\s*(\\d+)\\s*kB"));
    const qint64 kilobytes = numberInFile(QStringLiteral("/proc/meminfo"), memAvailable);
    if (kilobytes >= 0)
        return kilobytes * 1024;
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : Unlimited;
}

// What the memory limit of the program's control group leaves (version 2, then 1).
qint64 controlGroupAvailableBytes()
{
    static const QRegularExpression number(QStringLiteral("^(\\d+)"));
    const QString limitFiles[][2] = {
        {QStringLiteral("/sys/fs/cgroup/memory.max"),
         QStringLiteral("/sys/fs/cgroup/memory.current")},
        {QStringLiteral("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
         QStringLiteral("/sys/fs/cgroup/memory/memory.usage_in_bytes")},
    };
    for (const auto& files : limitFiles) {
        const qint64 limit = numberInFile(files[0], number);
        const qint64 usage = numberInFile(files[1], number);
        if (limit >= 0 && usage >= 0)
            return qMax<qint64>(0, limit - usage);
    }
    return Unlimited;
}

} // namespace

qint64 decodedPictureBytes(const QSize& size, QImage::Format format)
{
    if (size == QSize()) // not known from the header
        return 0;
    // A header may give a negative height (a BMP stored top-down): the rows are there all
    // the same.
    const qint64 width = qAbs(qint64(size.width()));
    const qint64 height = qAbs(qint64(size.height()));
    if (width == 0 || height == 0)
        return 0;
    const int bitsPerPixel =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (width * qMax(bitsPerPixel, 1) + 31) / 32 * 4;
    if (bytesPerLine > Unlimited / height)
        return Unlimited;
    return bytesPerLine * height;
}

qint64 availableMemoryBytes()
{
    return qMin(systemAvailableBytes(), controlGroupAvailableBytes());
}

bool pictureFitsInMemory(qint64 pictureBytes, qint64 availableBytes)
{
    if (availableBytes <= MemoryReserveBytes)
        return pictureBytes == 0;
    return pictureBytes <= (availableBytes - MemoryReserveBytes) / 2;
}

QImage::Format headerFormat(QImageReader& reader)
{
    // Taken as a number first: loading an out-of-range value as the enum is undefined.
    const auto number = static_cast<std::underlying_type_t<QImage::Format>>(reader.imageFormat());
    return number > 0 && number < QImage::NImageFormats ? static_cast<QImage::Format>(number)
                                                        : QImage::Format_Invalid;
}

void guardDecodedSize(const QSize& size, QImage::Format format)
{
    if (!pictureFitsInMemory(decodedPictureBytes(size, format), availableMemoryBytes()))
        throw RuntimeError(OutOfMemory);
}

void guardDecodedSize(QImageReader& reader)
{
    guardDecodedSize(reader.size(), headerFormat(reader));
}

} // namespace pantilo
