/*
 * Plain arithmetic with no state of its own: target_time serves the send, offset_in_period the
 * process callback.
 */
#include "jack_placement.h"

namespace smf {

uint64_t target_time(clock_pair now, uint32_t due_ms, uint64_t latency_us)
{
    // The playback clock's milliseconds wrap at 2^32: how late is their difference, signed.
    const int32_t late_ms = static_cast<int32_t>(static_cast<uint32_t>(now.playback_us / 1000) - due_ms);
    int64_t late_us = int64_t{late_ms} * 1000 + static_cast<int64_t>(now.playback_us % 1000);
    // Held within a second either way; the unsigned cast below then wraps, so subtracting a
    // negative lateness adds it.
    late_us = late_us < -1000000 ? -1000000 : late_us > 1000000 ? 1000000 : late_us;
    return now.server_us + latency_us - static_cast<uint64_t>(late_us);
}

uint32_t offset_in_period(uint64_t target_us, uint64_t period_us, uint64_t next_us, uint32_t frames)
{
    if (target_us >= next_us)
        return frames;
    if (target_us <= period_us)
        return 0;
    const uint64_t length = next_us - period_us;
    // Rounded to the nearest frame: a 1000 µs period of 48 frames puts a target 500 µs in at
    // (24000+500)/1000 = 24.
    const uint64_t offset = ((target_us - period_us) * frames + length / 2) / length;
    return offset < frames ? static_cast<uint32_t>(offset) : frames;
}

}  // namespace smf
