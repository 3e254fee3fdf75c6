// A long message lent to a driver that takes the buffer away and gives it back later, as
// Windows' midiOutLongMsg does: prepared, handed over, waited for until the driver says it is
// done, and unprepared, all within one send. The system's side is a small set of calls; the
// waiting is here, on the playback's clock, so that it is the same for the system and its test
// double.
#ifndef PLATFORM_BACKENDS_LENT_MESSAGE_H
#define PLATFORM_BACKENDS_LENT_MESSAGE_H

#include <cstdint>

#include "../clock.h"
#include "../device.h"

namespace smf {

// unprepare's answer while the driver still holds the buffer (Windows' MIDIERR_STILLPLAYING): ask
// again. Never a send's result.
constexpr int DEVICE_STILL_PLAYING = 3;

// One buffer at a time, from prepare to the unprepare that gives it back. Results are device
// results (DEVICE_STILL_PLAYING from unprepare).
struct lent_calls {
    virtual ~lent_calls() = default;
    // Copies the message into a buffer of the system's, which stays the system's until unprepared.
    virtual int prepare(const uint8_t *bytes, uint32_t length) = 0;
    virtual int hand_over() = 0;
    // Whether the driver has sent it all; may turn true from the driver's thread.
    virtual bool finished() = 0;
    virtual int unprepare() = 0;
    // Silences the device, which makes the driver give a held buffer back as finished.
    virtual int give_back() = 0;
};

// Where a playback's long messages wait: its clock, and its stop request (a stop or an interrupt
// ends the wait).
struct lent_wait {
    clock *timing;
    const int *stop;
};

// Sends bytes through calls and waits until they are sent, up to a second plus their time on a
// 31,250 baud cable, sleeping a millisecond at a time so that a playing thread at real-time
// priority leaves the driver's thread room to run. A message not done by then, or a stop, is
// taken back by silencing the device. DEVICE_NOT_PREPARED when prepare failed; DEVICE_FAILED
// when handing over, the wait or the unprepare failed. A buffer never given back stays the
// system's.
int send_lent(lent_calls &calls, const lent_wait &wait, const uint8_t *bytes, uint32_t length);

}  // namespace smf

#endif
