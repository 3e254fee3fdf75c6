// The system's clock on POSIX: CLOCK_MONOTONIC, in milliseconds that wrap at 2^32 as the player
// expects, and an absolute sleep on it that a stop request cuts short.
#include "../clock.h"

#include <cerrno>
#include <ctime>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "../realtime.h"
#include "../stop.h"

namespace smf {

namespace {

constexpr long watch_piece_ns = stop_watch_ms * 1000000L;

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

// Timer slack and real-time scheduling belong to a thread: each playing thread keeps its own,
// and nested playbacks on one thread give them back when the outermost ends.
struct thread_timing {
    int slack_depth = 0;
    unsigned long saved_slack_ns = 0;
    int realtime_depth = 0;
    realtime_state realtime{};
};
thread_local thread_timing this_thread_timing;

struct posix_clock final : clock {
    uint64_t now_us() override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    }

    uint32_t now_ms() override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<uint32_t>(ms);
    }

    // Sleeps to an absolute time on the monotonic clock. A signal cuts the sleep short only when
    // it asked to stop; the playback's own stop request is looked at every stop_watch_ms, so
    // that it too ends the sleep without any other thread waking this one.
    void sleep_ms(uint32_t ms, const int *stop) override
    {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline = add_ns(deadline, static_cast<long long>(ms) * 1000000LL);
        for (;;) {
            timespec wake = deadline;
            if (stop) {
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
            if ((interrupted || stop) && stop_seen(stop))
                return;
            if (!interrupted && !before(wake, deadline))
                return;
        }
    }

    void sleep_or_wake(uint32_t ms, const int *stop, wakeup *wake) override { wakeable_sleep(*this, ms, stop, wake); }

    // Raising the timer resolution has no direct POSIX form; the closest is a minimal timer
    // slack, which halves the overshoot of each sleep.
    void playback_begins() override
    {
        thread_timing &t = this_thread_timing;
        if (t.slack_depth++ > 0)
            return;
#ifdef __linux__
        int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        t.saved_slack_ns = slack > 0 ? static_cast<unsigned long>(slack) : 50000;
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
    }

    void playback_ends() override
    {
        thread_timing &t = this_thread_timing;
        if (t.slack_depth == 0 || --t.slack_depth > 0)
            return;
#ifdef __linux__
        prctl(PR_SET_TIMERSLACK, t.saved_slack_ns, 0, 0, 0);
#endif
    }

    void realtime_begins() override
    {
        if (this_thread_timing.realtime_depth++ == 0)
            realtime_begin(&this_thread_timing.realtime);
    }

    void realtime_ends() override
    {
        thread_timing &t = this_thread_timing;
        if (t.realtime_depth > 0 && --t.realtime_depth == 0)
            realtime_end(&t.realtime);
    }
};

}  // namespace

clock &system_clock()
{
    static posix_clock the_clock;
    return the_clock;
}

bool stop_seen(const int *stop)
{
    return interrupt_caught() || (stop && __atomic_load_n(stop, __ATOMIC_ACQUIRE));
}

}  // namespace smf
