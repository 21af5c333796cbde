/*
 * One process-wide lock-free atomic flag, set, read and cleared with relaxed order, so that a
 * signal handler may set it.
 */
#include "stopnow.h"

#include <atomic>

namespace pantilo {

namespace {

std::atomic<bool> stopNow{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

} // namespace

void requestStopNow()
{
    stopNow.store(true, std::memory_order_relaxed);
}

bool stopNowRequested()
{
    return stopNow.load(std::memory_order_relaxed);
}

void clearStopNow()
{
    stopNow.store(false, std::memory_order_relaxed);
}

} // namespace pantilo
