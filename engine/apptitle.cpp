/*
 * A function-local static holds the title, made on first use; both accessors share it.
 */
#include "apptitle.h"

namespace pantilo {

namespace {
QString& titleStorage()
{
    static QString title = QStringLiteral("Pantilo");
    return title;
}
} // namespace

QString applicationTitle() { return titleStorage(); }

void setApplicationTitle(const QString& title) { titleStorage() = title; }

} // namespace pantilo
