#pragma once

#include <QString>

namespace pantilo {

// The product name, shown as the main window's title.
inline const QString productName()
{
    return QStringLiteral("Pantilo Software");
}

} // namespace pantilo
