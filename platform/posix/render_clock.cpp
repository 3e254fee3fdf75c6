// The virtual clock of a rendering at once. timeGetTime and Sleep (clock.cpp) ask it first, so
// every call the player makes reads or moves it while a rendering runs and reaches the system
// clock otherwise.
#include "render_clock.h"

#include <atomic>

namespace {

// Each read of the clock moves it on by a microsecond: a caller that polls until a due
// millisecond gets there, and messages sent one after another in the same millisecond stay
// within a fraction of a frame of it (a frame is 22.7 microseconds at 44.1 kHz).
constexpr uint64_t read_step_us = 1;

std::atomic<bool> running{false};
std::atomic<uint64_t> virtual_us{0};
std::atomic<DWORD> start_ms{0};

}  // namespace

void render_clock_start(DWORD system_now_ms)
{
    start_ms.store(system_now_ms);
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

bool render_clock_read(DWORD *now_ms)
{
    if (!running.load(std::memory_order_relaxed))
        return false;
    uint64_t now = virtual_us.fetch_add(read_step_us) + read_step_us;
    *now_ms = start_ms.load(std::memory_order_relaxed) + static_cast<DWORD>(now / 1000);
    return true;
}

bool render_clock_sleep(DWORD ms)
{
    if (!running.load(std::memory_order_relaxed))
        return false;
    virtual_us.fetch_add(static_cast<uint64_t>(ms) * 1000);
    return true;
}
