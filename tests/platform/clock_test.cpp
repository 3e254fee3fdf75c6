// The system's clock on POSIX against CLOCK_MONOTONIC itself: its milliseconds are that clock's
// whole milliseconds, cut to 32 bits, so it is never ahead of the time it reports nor behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdint>
#include <ctime>

#include "clock.h"

namespace {

uint64_t monotonic_whole_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

TEST(PosixClock, ReadsTheWholeMillisecondsOfTheMonotonicClock)
{
    // Read between two readings of the monotonic clock, now_ms lies within their whole
    // milliseconds, modulo 2^32. The reads take far less than a millisecond, so a clock that
    // rounded instead of cutting off would be ahead in about half of them.
    int outside = 0;
    for (int i = 0; i < 20000; ++i) {
        uint64_t before = monotonic_whole_ms();
        uint32_t now = smf::system_clock().now_ms();
        uint64_t after = monotonic_whole_ms();
        uint32_t since_before = now - static_cast<uint32_t>(before);  // huge when now is behind
        if (since_before > after - before && ++outside == 1)
            ADD_FAILURE() << "now_ms " << now << " outside " << static_cast<uint32_t>(before) << " to "
                          << static_cast<uint32_t>(after);
    }
    EXPECT_EQ(outside, 0) << "of 20000 reads";
}

// A program's stop from another thread must not wait for a long sleep to run out; without one,
// the sleep lasts its whole length. Generous bounds: this checks the behaviour, not its timing.
TEST(PosixSleep, EndsEarlyOnlyForTheWatchedStop)
{
    int stop = 0;
    smf::clock &clock = smf::system_clock();
    uint64_t start = monotonic_whole_ms();
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    });
    clock.sleep_ms(20000, &stop);
    uint64_t stopped_after = monotonic_whole_ms() - start;
    stopper.join();
    EXPECT_LT(stopped_after, 5000u);

    stop = 0;
    start = monotonic_whole_ms();
    clock.sleep_ms(120, &stop);  // watched, but nobody stops it: its pieces add up to the whole sleep
    EXPECT_GE(monotonic_whole_ms() - start, 120u);
}

}  // namespace
