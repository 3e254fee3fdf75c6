// The clock a playback runs on: a millisecond count that wraps at 2^32, as the player compares
// it, and a sleep that the playback's stop request cuts short. The player is handed one per
// playback; the system's clock is shared by any number of playbacks, a WAV rendering brings a
// virtual one of its own.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <atomic>
#include <cstdint>

namespace smf {

// Lets another thread end the playing thread's wait at once: the controls of a running playback
// (pause, seek, tempo, a key) take effect when they are asked for, not when the gap being slept is
// over. The wait is on a handle of the system's (an eventfd or pipe on POSIX, an event object on
// Windows) beside the one an interrupt signals, so either ends it without any polling.
struct wakeup {
    wakeup();
    ~wakeup();
    wakeup(const wakeup &) = delete;
    wakeup &operator=(const wakeup &) = delete;

    // From any thread. A wait that begins after it and before it is taken ends at once too.
    void raise();
    // Lowers it; true when it had been raised.
    bool take();

    std::atomic<bool> raised{false};
    // The system's handle: an eventfd or a pipe's two ends on POSIX, an event object on Windows.
    // Unset when the system would not make one: waits are then looked at every stop_watch_ms.
    intptr_t handle[2] = {-1, -1};
};

// The millisecond clock wraps at 2^32: its times are compared by their difference, which holds
// for times less than 24 days apart.
inline bool not_yet(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) < 0; }
inline bool reached(uint32_t now, uint32_t due) { return !not_yet(now, due); }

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

    // sleep_ms that also ends as soon as wake is raised, lowering it again. A clock whose sleeps
    // cannot be cut short (a rendering's virtual time, which passes at once) sleeps them out.
    virtual void sleep_or_wake(uint32_t ms, const int *stop, wakeup *wake) { (void)wake; sleep_ms(ms, stop); }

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

// How often a sleep looks at its stop request (and the interrupts) when nothing else wakes it.
constexpr uint32_t stop_watch_ms = 10;

// The system's monotonic clock (timeGetTime and Sleep on Windows). Safe from any thread.
clock &system_clock();

// True once a stop is requested: *stop non-zero, or an interrupt caught by catch_interrupts.
bool stop_seen(const int *stop);

// Waits up to ms on wake's handle and the interrupts' own, per system; true when an interrupt
// ended it.
bool wait_handles(wakeup *wake, uint32_t ms);

// sleep_or_wake for the system's clocks: waits on wake and on the interrupts' own handle until
// timing has passed ms, looking at the playback's stop request every 10 ms. Without a wakeup it is
// timing.sleep_ms.
void wakeable_sleep(clock &timing, uint32_t ms, const int *stop, wakeup *wake);

inline bool clock::stop_requested(const int *stop)
{
    return stop_seen(stop);
}

}  // namespace smf

#endif
