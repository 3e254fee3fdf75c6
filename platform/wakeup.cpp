// The wait of a wakeup, the same on every system: on the wakeup's handle and the interrupts' own
// (wait_handles, per system) in pieces, looking at the playback's stop request between them.
#include "clock.h"

namespace smf {

void wakeable_sleep(clock &timing, uint32_t ms, const int *stop, wakeup *wake)
{
    if (!wake) {
        timing.sleep_ms(ms, stop);
        return;
    }
    const uint64_t end = timing.now_us() + uint64_t{ms} * 1000;
    for (;;) {
        if (wake->take() || timing.stop_requested(stop))
            return;
        uint64_t now = timing.now_us();
        if (now >= end)
            return;
        // The playback's stop request has no handle: it is looked at every stop_watch_ms. Whole
        // milliseconds, rounded up: the loop ends the wait on this clock, never early.
        uint64_t piece_us = end - now;
        if (piece_us > uint64_t{stop_watch_ms} * 1000)
            piece_us = uint64_t{stop_watch_ms} * 1000;
        if (wait_handles(wake, static_cast<uint32_t>((piece_us + 999) / 1000)))
            return;  // an interrupt: stop_requested sees it
    }
}

}  // namespace smf
