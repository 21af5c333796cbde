/*
 * Splits a typed list into bare extensions, stripping "*." or "." and keeping only the first of
 * repeated items.
 */
#include "engine/platform/extensionlist.h"

#include "engine/platform/pathroutines.h"

#include <QRegularExpression>

namespace pantilo {

QStringList extensionsOfList(const QString& text)
{
    static const QRegularExpression parting(QStringLiteral("[,;\\s]+"));
    QStringList extensions;
    for (QString item : text.split(parting, Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1String("*.")))
            item.remove(0, 2);
        else if (item.startsWith(u'.'))
            item.remove(0, 1);
        // An item that was only "." or "*." strips to empty, and that empties the whole result.
        if (item.isEmpty() || item.contains(pathSeparator()))
            return {};
        if (!extensions.contains(item))
            extensions.append(item);
    }
    return extensions;
}

} // namespace pantilo
