// A sleep that another thread can end at once, for the system's clocks. A condition variable
// rather than the clocks' own sleeps: only it can be woken from any thread on every system
// without signals or handles of the playback's own.
#include <algorithm>
#include <chrono>

#include "clock.h"

namespace smf {

void wakeable_sleep(clock &timing, uint32_t ms, const int *stop, wakeup *wake)
{
    if (!wake) {
        timing.sleep_ms(ms, stop);
        return;
    }
    const uint64_t end = timing.now_us() + uint64_t{ms} * 1000;
    std::unique_lock<std::mutex> hold(wake->lock);
    for (;;) {
        if (wake->raised) {
            wake->raised = false;
            return;
        }
        if (timing.stop_requested(stop))
            return;
        uint64_t now = timing.now_us();
        if (now >= end)
            return;
        // The wait is measured on the steady clock; the loop ends it on this clock, never early.
        uint64_t piece = std::min<uint64_t>(end - now, uint64_t{stop_watch_ms} * 1000);
        wake->raised_changed.wait_for(hold, std::chrono::microseconds(piece));
    }
}

}  // namespace smf
