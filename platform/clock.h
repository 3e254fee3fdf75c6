// The clock a playback runs on: a millisecond count that wraps at 2^32, as the player compares
// it, and a sleep that the playback's stop request cuts short. The player is handed one per
// playback; the system's clock is shared by any number of playbacks, a WAV rendering brings a
// virtual one of its own.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <cstdint>

namespace smf {

struct clock {
    virtual ~clock() = default;

    // Microseconds since some moment of the clock's choosing; never runs backwards.
    virtual uint64_t now_us() = 0;

    // Whole milliseconds of now_us, wrapping at 2^32.
    virtual uint32_t now_ms() { return static_cast<uint32_t>(now_us() / 1000); }

    // Sleeps ms milliseconds on the calling thread, never shorter unless a stop is requested
    // meanwhile (*stop non-zero, or a caught interrupt): then it returns within 10 ms.
    virtual void sleep_ms(uint32_t ms, const int *stop) = 0;

    // True once a stop is requested: *stop non-zero, or an interrupt caught (stop_seen).
    virtual bool stop_requested(const int *stop);

    // Held by the playing thread for the length of a playback, the device's opening and closing
    // included: a finer timer (Windows' 1 ms period, a minimal timer slack on Linux).
    virtual void playback_begins() {}
    virtual void playback_ends() {}

    // Held by the playing thread while it plays, once the device is open (its own threads keep
    // the scheduling they were started with): real-time scheduling where the clock is real.
    // Both pairs nest per thread.
    virtual void realtime_begins() {}
    virtual void realtime_ends() {}
};

// The system's monotonic clock (timeGetTime and Sleep on Windows). Safe from any thread.
clock &system_clock();

// True once a stop is requested: *stop non-zero, or an interrupt caught by catch_interrupts.
bool stop_seen(const int *stop);

inline bool clock::stop_requested(const int *stop)
{
    return stop_seen(stop);
}

}  // namespace smf

#endif
