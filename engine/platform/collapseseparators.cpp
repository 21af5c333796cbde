/*
 * Turns each doubled separator into one. With a backslash separator, a leading run is first
 * counted off and replaced by exactly two, keeping a network-share prefix.
 */
#include "engine/platform/collapseseparators.h"

namespace pantilo {

namespace {

QString collapseDoubled(QString text, QChar separator)
{
    const QString doubled(2, separator);
    return text.replace(doubled, QString(separator));
}

// Only paths written with backslashes can carry a network-share prefix.
bool hasSharePrefix(const QString& path, QChar separator)
{
    return separator == u'\\' && path.startsWith(separator);
}

} // namespace

QString collapseDoubledSeparators(const QString& path, QChar separator)
{
    if (!hasSharePrefix(path, separator))
        return collapseDoubled(path, separator);
    // Counts every leading separator: "\\\\\srv" skips five and continues from "srv".
    qsizetype afterPrefix = 0;
    while (afterPrefix < path.size() && path.at(afterPrefix) == separator)
        ++afterPrefix;
    // The prefix is rebuilt as exactly two separators, whatever its length was.
    return QString(2, separator) + collapseDoubled(path.mid(afterPrefix), separator);
}

} // namespace pantilo
