// Where the JACK port puts a message: the target time a send gives it (its lateness taken off,
// never added) and its offset in the period that holds the target (a target in the past of the
// period goes at the period's start).
#include <gtest/gtest.h>

#include <cstdint>

#include "jack_placement.h"

namespace {

// A period of 256 frames at 48 kHz: 5,333 microseconds from its start to the next one's.
constexpr uint64_t start = 50000000;
constexpr uint64_t next = start + 5333;
constexpr uint32_t frames = 256;

TEST(JackPlacement, OffsetInThePeriodThatHoldsTheTarget)
{
    struct placement_case {
        const char *what;
        uint64_t target_us;
        uint32_t offset;
    };
    const placement_case cases[] = {
        {"at the period's start", start, 0},
        {"a frame in, to the nearest frame", start + 20, 1},
        {"half-way", start + 2667, 128},
        {"the last frame", start + 5310, 255},
        {"late by a microsecond: the start", start - 1, 0},
        {"late by 100 frames: the start, not 100 frames in", start - 2083, 0},
        {"late by more than a period: the start", start - 12000, 0},
        {"nearer the next period's start than the last frame: that one", next - 1, frames},
        {"the next period's start: that one", next, frames},
        {"periods ahead: a later one", next + 40000, frames},
    };
    for (const placement_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(smf::offset_in_period(c.target_us, start, next, frames), c.offset);
    }
}

TEST(JackPlacement, TargetIsTheDueTimeCarriedOverPlusTheLatency)
{
    constexpr uint64_t server_now = 7000000000;
    constexpr uint64_t latency = 7333;
    struct target_case {
        const char *what;
        uint64_t playback_us;  // the playback's clock as the message is sent
        uint32_t due_ms;
        uint64_t target_us;
    };
    const target_case cases[] = {
        {"sent at its due millisecond", 123456000, 123456, server_now + latency},
        {"sent 1.5 ms late: that much earlier", 123457500, 123456, server_now + latency - 1500},
        {"sent a period late: a period earlier", 123461333, 123456, server_now + latency - 5333},
        {"sent 2.25 ms early: that much later", 123453750, 123456, server_now + latency + 2250},
        {"late by 5 s: held to a second", 128456000, 123456, server_now + latency - 1000000},
        {"early by 5 s: held to a second", 118456000, 123456, server_now + latency + 1000000},
        {"late across the wrap of the milliseconds", (uint64_t{1} << 32) * 1000 + 1250, 0xFFFFFFFF,
         server_now + latency - 2250},
    };
    for (const target_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(smf::target_time({server_now, c.playback_us}, c.due_ms, latency), c.target_us);
    }
}

}  // namespace
