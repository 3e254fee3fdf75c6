// The system clock stays in clock.cpp, untouched: this file stands in front of it through the
// linker (--wrap of timeGetTime and Sleep, set on smf_platform in CMakeLists.txt), so every call
// the player makes comes here first and goes on to the system clock unless a rendering runs.
#include "render_clock.h"

#include <atomic>

#include "midi_out.h"

// The system's clock and sleep, as clock.cpp defines them (C++ names, as the linker sees them).
extern "C" DWORD __real__Z11timeGetTimev();
extern "C" void __real__Z5Sleepj(DWORD ms);

namespace {

// Each read of the clock moves it on by a microsecond: a caller that polls until a due
// millisecond gets there, and messages sent one after another in the same millisecond stay
// within a fraction of a frame of it (a frame is 22.7 microseconds at 44.1 kHz).
constexpr uint64_t read_step_us = 1;

std::atomic<bool> running{false};
std::atomic<uint64_t> virtual_us{0};
DWORD start_ms = 0;

}  // namespace

void render_clock_start()
{
    start_ms = __real__Z11timeGetTimev();
    virtual_us.store(0);
    running.store(true);
}

void render_clock_stop()
{
    running.store(false);
}

uint64_t render_clock_us()
{
    return virtual_us.load();
}

extern "C" DWORD __wrap__Z11timeGetTimev()
{
    if (!running.load(std::memory_order_relaxed))
        return __real__Z11timeGetTimev();
    uint64_t now = virtual_us.fetch_add(read_step_us) + read_step_us;
    return start_ms + static_cast<DWORD>(now / 1000);
}

extern "C" void __wrap__Z5Sleepj(DWORD ms)
{
    if (!running.load(std::memory_order_relaxed)) {
        __real__Z5Sleepj(ms);
        return;
    }
    virtual_us.fetch_add(static_cast<uint64_t>(ms) * 1000);
}
