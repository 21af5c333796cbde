#pragma once

#include <QString>

namespace pantilo {

// The product name, shown as the main window's caption.
inline const QString productName() { return QStringLiteral("Pantilo Software"); }

// The application title: the caption of every plain message box. Start-up derives it
// from the product name; until then it is the short name.
QString applicationTitle();
void setApplicationTitle(const QString& title);

} // namespace pantilo
