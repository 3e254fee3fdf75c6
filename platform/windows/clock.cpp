// The system's clock on Windows: the multimedia timer's timeGetTime for the player's
// milliseconds, with its 1 ms period held while playing, and a sleep that a stop cuts short.
#include "../clock.h"

#include <windows.h>
#include <mmsystem.h>

#include "../realtime.h"
#include "../stop.h"
#include "interrupts.h"

namespace smf {

namespace {

// The timer period is the process's, counted by the system; real-time scheduling is the thread's.
struct thread_timing {
    int depth = 0;
    realtime_state realtime{};
};
thread_local thread_timing this_thread_timing;

struct windows_clock final : clock {
    uint64_t now_us() override
    {
        LARGE_INTEGER count, frequency;
        QueryPerformanceCounter(&count);
        QueryPerformanceFrequency(&frequency);
        return static_cast<uint64_t>(count.QuadPart / frequency.QuadPart) * 1000000u +
               static_cast<uint64_t>(count.QuadPart % frequency.QuadPart) * 1000000u /
                   static_cast<uint64_t>(frequency.QuadPart);
    }

    uint32_t now_ms() override { return timeGetTime(); }

    void sleep_ms(uint32_t ms, const int *stop) override { interruptible_sleep(ms, stop); }
    void sleep_or_wake(uint32_t ms, const int *stop, wakeup *wake) override { wakeable_sleep(*this, ms, stop, wake); }

    void playback_begins() override { timeBeginPeriod(1); }
    void playback_ends() override { timeEndPeriod(1); }

    void realtime_begins() override
    {
        if (this_thread_timing.depth++ == 0)
            realtime_begin(&this_thread_timing.realtime);
    }

    void realtime_ends() override
    {
        if (this_thread_timing.depth > 0 && --this_thread_timing.depth == 0)
            realtime_end(&this_thread_timing.realtime);
    }
};

}  // namespace

clock &system_clock()
{
    static windows_clock the_clock;
    return the_clock;
}

bool stop_seen(const int *stop)
{
    return interrupt_caught() || (stop && __atomic_load_n(stop, __ATOMIC_ACQUIRE));
}

}  // namespace smf
