// The POSIX millisecond clock against CLOCK_MONOTONIC itself: timeGetTime is that clock's whole
// milliseconds, cut to 32 bits, so it is never ahead of the time it reports nor behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdint>
#include <ctime>

#include "midi_out.h"
#include "stop.h"

namespace {

uint64_t monotonic_whole_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

TEST(PosixClock, ReadsTheWholeMillisecondsOfTheMonotonicClock)
{
    // Read between two readings of the monotonic clock, timeGetTime lies within their whole
    // milliseconds, modulo 2^32. The reads take far less than a millisecond, so a clock that
    // rounded instead of cutting off would be ahead in about half of them.
    int outside = 0;
    for (int i = 0; i < 20000; ++i) {
        uint64_t before = monotonic_whole_ms();
        DWORD now = timeGetTime();
        uint64_t after = monotonic_whole_ms();
        DWORD since_before = now - static_cast<DWORD>(before);  // huge when now is behind
        if (since_before > after - before && ++outside == 1)
            ADD_FAILURE() << "timeGetTime " << now << " outside " << static_cast<DWORD>(before) << " to "
                          << static_cast<DWORD>(after);
    }
    EXPECT_EQ(outside, 0) << "of 20000 reads";
}

// A program's stop from another thread must not wait for a long sleep to run out; without one,
// the sleep lasts its whole length. Generous bounds: this checks the behaviour, not its timing.
TEST(PosixSleep, EndsEarlyOnlyForTheWatchedStop)
{
    int stop = 0;
    platform_watch_stop(&stop);
    uint64_t start = monotonic_whole_ms();
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    });
    Sleep(20000);
    uint64_t stopped_after = monotonic_whole_ms() - start;
    stopper.join();
    EXPECT_LT(stopped_after, 5000u);

    stop = 0;
    start = monotonic_whole_ms();
    Sleep(120);  // watched, but nobody stops it: its pieces add up to the whole sleep
    EXPECT_GE(monotonic_whole_ms() - start, 120u);
    platform_watch_stop(nullptr);
}

}  // namespace
