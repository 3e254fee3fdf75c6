// A wakeup on Windows: an event object, waited on beside the one the console handler signals.
#include "../clock.h"

#include <windows.h>

#include "interrupts.h"

namespace smf {

namespace {

HANDLE event_of(const wakeup *wake)
{
    return reinterpret_cast<HANDLE>(wake->handle[0]);
}

}  // namespace

wakeup::wakeup()
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset: a wait takes it
    if (event)
        handle[0] = reinterpret_cast<intptr_t>(event);
}

wakeup::~wakeup()
{
    if (handle[0] != -1)
        CloseHandle(event_of(this));
}

void wakeup::raise()
{
    raised.store(true, std::memory_order_release);
    if (handle[0] != -1)
        SetEvent(event_of(this));
}

bool wakeup::take()
{
    if (!raised.exchange(false, std::memory_order_acq_rel))
        return false;
    if (handle[0] != -1)
        ResetEvent(event_of(this));
    return true;
}

void wakeable_sleep(clock &timing, uint32_t ms, const int *stop, wakeup *wake)
{
    if (!wake) {
        timing.sleep_ms(ms, stop);
        return;
    }
    const uint64_t end = timing.now_us() + uint64_t{ms} * 1000;
    for (;;) {
        if (wake->take() || timing.stop_requested(stop))
            return;
        uint64_t now = timing.now_us();
        if (now >= end)
            return;
        HANDLE watched[2];
        DWORD count = 0;
        if (wake->handle[0] != -1)
            watched[count++] = event_of(wake);
        if (HANDLE interrupts = interrupt_event())
            watched[count++] = interrupts;
        // The playback's stop request has no handle: it is looked at every stop_watch_ms. Whole
        // milliseconds, rounded up: the loop ends the wait on this clock, never early.
        uint64_t piece_us = end - now;
        if (piece_us > uint64_t{stop_watch_ms} * 1000)
            piece_us = uint64_t{stop_watch_ms} * 1000;
        DWORD piece_ms = static_cast<DWORD>((piece_us + 999) / 1000);
        if (count == 0 || WaitForMultipleObjects(count, watched, FALSE, piece_ms) == WAIT_FAILED)
            Sleep(piece_ms);
    }
}

}  // namespace smf
