// The POSIX millisecond clock against CLOCK_MONOTONIC itself: timeGetTime is that clock's whole
// milliseconds, cut to 32 bits, so it is never ahead of the time it reports nor behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "midi_out.h"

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

}  // namespace
