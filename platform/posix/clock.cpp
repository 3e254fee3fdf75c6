// The millisecond clock and sleep: CLOCK_MONOTONIC in unsigned 32-bit milliseconds, wrapping at
// 2^32 as the player expects.
#include "../midi_out.h"

#include <cerrno>
#include <ctime>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "../stop.h"
#include "render_clock.h"

namespace {
unsigned long saved_slack_ns = 0;
int period_holders = 0;
}

// Raising the timer resolution has no direct POSIX form; the closest is a minimal timer slack,
// which halves the overshoot of each sleep.
MMRESULT timeBeginPeriod(UINT)
{
#ifdef __linux__
    if (period_holders++ == 0) {
        int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        saved_slack_ns = slack > 0 ? static_cast<unsigned long>(slack) : 50000;
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
#endif
    return MMSYSERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT)
{
#ifdef __linux__
    if (period_holders > 0 && --period_holders == 0)
        prctl(PR_SET_TIMERSLACK, saved_slack_ns, 0, 0, 0);
#endif
    return MMSYSERR_NOERROR;
}

DWORD timeGetTime()
{
    DWORD rendering_now;
    if (render_clock_read(&rendering_now))
        return rendering_now;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

namespace {
// The stop flag of the playback on this thread (platform_watch_stop), or null.
thread_local const int *watched_stop = nullptr;
constexpr long watch_piece_ns = 50 * 1000000L;

bool stop_seen()
{
    return platform_stop_requested() || (watched_stop && __atomic_load_n(watched_stop, __ATOMIC_ACQUIRE));
}

timespec add_ns(timespec t, long long ns)
{
    long long total = static_cast<long long>(t.tv_nsec) + ns;
    t.tv_sec += static_cast<time_t>(total / 1000000000LL);
    t.tv_nsec = static_cast<long>(total % 1000000000LL);
    return t;
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}
}  // namespace

void platform_watch_stop(const int *flag)
{
    watched_stop = flag;
}

// Sleeps to an absolute time on the monotonic clock. A signal cuts the sleep short only when it
// asked the program to stop; a program's stop request for this thread's playback is looked at
// every 50 ms, so that it too ends the sleep at once without any other thread waking us.
void Sleep(DWORD ms)
{
    if (render_clock_sleep(ms))
        return;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline = add_ns(deadline, static_cast<long long>(ms) * 1000000LL);
    for (;;) {
        timespec wake = deadline;
        if (watched_stop) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            timespec piece_end = add_ns(now, watch_piece_ns);
            if (before(piece_end, deadline))
                wake = piece_end;
        }
#ifdef __linux__
        int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        bool interrupted = result == EINTR;
#else
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        bool interrupted = false;
        if (before(now, wake)) {
            timespec left;
            left.tv_sec = wake.tv_sec - now.tv_sec;
            left.tv_nsec = wake.tv_nsec - now.tv_nsec;
            if (left.tv_nsec < 0) { left.tv_nsec += 1000000000L; --left.tv_sec; }
            interrupted = nanosleep(&left, nullptr) == -1 && errno == EINTR;
        }
#endif
        if ((interrupted || watched_stop) && stop_seen())
            return;
        if (!interrupted && !before(wake, deadline))
            return;
    }
}

void platform_sleep(unsigned ms)
{
    Sleep(ms);
}
