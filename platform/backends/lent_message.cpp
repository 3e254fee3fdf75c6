/*
 * Runs one long message through the lent_calls steps in order, with every wait bounded on the
 * playback's clock so that a driver cannot hold the send for ever.
 */
#include "lent_message.h"

namespace smf {

namespace {

// Unprepares, asking again while the driver still holds the buffer, up to the deadline.
int unprepare_by(lent_calls &calls, clock &timing, uint32_t deadline)
{
    for (;;) {
        int result = calls.unprepare();
        // STILL_PLAYING is asked again at once, without sleeping; any other result, or the
        // deadline, ends the loop.
        if (result != DEVICE_STILL_PLAYING || reached(timing.now_ms(), deadline))
            return result;
    }
}

}  // namespace

int send_lent(lent_calls &calls, const lent_wait &wait, const uint8_t *bytes, uint32_t length)
{
    clock &timing = *wait.timing;
    if (calls.prepare(bytes, length) != DEVICE_OK)
        return DEVICE_NOT_PREPARED;
    // 10 bits a byte on the cable.
    const uint32_t deadline = timing.now_ms() + 1000 + static_cast<uint32_t>(uint64_t{length} * 10 * 1000 / 31250) + 1;
    if (calls.hand_over() != DEVICE_OK) {
        unprepare_by(calls, timing, deadline);
        return DEVICE_FAILED;
    }
    while (!calls.finished()) {
        if (timing.stop_requested(wait.stop) || reached(timing.now_ms(), deadline)) {
            calls.give_back();
            unprepare_by(calls, timing, timing.now_ms() + 1000);
            return DEVICE_FAILED;
        }
        timing.sleep_ms(1, wait.stop);
    }
    // A clean finish leaves the unprepare one more second past the send's deadline.
    return unprepare_by(calls, timing, deadline + 1000) == DEVICE_OK ? DEVICE_OK : DEVICE_FAILED;
}

}  // namespace smf
