/*
 * Runs Qt's event processing once for the events already queued.
 */
#include "engine/host/yield.h"

#include <QCoreApplication>

namespace pantilo {

void processPendingEvents()
{
    QCoreApplication::processEvents();
}

} // namespace pantilo
