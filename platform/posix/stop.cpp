// The stop request: set by the interrupt handler, read by the player and by Sleep.
#include "../stop.h"

#include <atomic>

namespace {
std::atomic<bool> stop_requested{false};
}

bool platform_stop_requested()
{
    return stop_requested.load(std::memory_order_relaxed);
}
