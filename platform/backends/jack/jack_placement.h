// Where the JACK port puts a message in time, as two pure functions: the send turns a due time
// on the playback's clock into a target time on the server's clock, and the process callback
// turns the target into an offset in its period by the period's own start and end times (those
// a receiver turns frames back into times with). Every message thus reaches a receiver the same
// constant time after it is due, whichever period it falls in.
#ifndef PLATFORM_BACKENDS_JACK_JACK_PLACEMENT_H
#define PLATFORM_BACKENDS_JACK_JACK_PLACEMENT_H

#include <cstdint>

namespace smf {

// What a send reads: both clocks as close together as two reads go.
struct clock_pair {
    uint64_t server_us;    // jack_get_time()
    uint64_t playback_us;  // the playback's clock
};

// The server time at which a message due at due_ms on the playback's clock is to reach the
// receiver: its due time carried over to the server's clock, plus latency_us. A message sent late
// gets a target that much earlier, one sent early that much later; how late or early is held
// within a second (a clock that jumped says nothing useful).
uint64_t target_time(clock_pair now, uint32_t due_ms, uint64_t latency_us);

// The offset, in a period of frames frames that runs from period_us to next_us on the server's
// clock, at which a message with target target_us goes, to the nearest frame: 0 when the target is
// before the period's start (the message is late: it goes as early as it still can), frames when
// the target lies in a later period (it waits for that one).
uint32_t offset_in_period(uint64_t target_us, uint64_t period_us, uint64_t next_us, uint32_t frames);

}  // namespace smf

#endif
