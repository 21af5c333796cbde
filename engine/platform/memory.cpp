/*
 * Estimates free physical memory as the smaller of two figures. The first is MemAvailable from
 * /proc/meminfo, or available pages times page size. The second is what a control group limit
 * leaves after current usage. Each figure that cannot be found counts as the largest qint64, so it
 * never wins the minimum.
 */
#include "engine/platform/memory.h"

#include <QFile>
#include <QRegularExpression>

#include <limits>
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
    // A single read of at most 64 KiB. A pattern that does not match, or a capture that does not
    // parse, gives -1; that covers cgroup v2's "max".
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(file.read(65536)));
    bool ok = false;
    const qint64 value = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
    return ok ? value : -1;
}

qint64 systemAvailableBytes()
{
    static const QRegularExpression memAvailable(QStringLiteral("MemAvailable:\\s*(\\d+)\\s*kB"));
    const qint64 kilobytes = numberInFile(QStringLiteral("/proc/meminfo"), memAvailable);
    // MemAvailable is given in kilobytes: 2048 kB gives 2097152 bytes.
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
        // qMax keeps the result at 0 when usage is above the limit: limit 1000 and usage 1200 give
        // 0, not -200.
        if (limit >= 0 && usage >= 0)
            return qMax<qint64>(0, limit - usage);
    }
    return Unlimited;
}

} // namespace

qint64 availableMemoryBytes()
{
    return qMin(systemAvailableBytes(), controlGroupAvailableBytes());
}

} // namespace pantilo
