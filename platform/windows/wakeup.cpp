// A wakeup on Windows: an event object, waited on beside the one the console handler signals.
#include "../clock.h"

#include <windows.h>

#include "interrupts.h"

namespace smf {

namespace {

// The event is stored in handle[0] as an integer; -1 there means no event, and every member checks
// for it.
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
    // The flag decides whether a wakeup is pending. The event is reset as well, so that a later
    // wait does not end at once on a signal already taken.
    if (!raised.exchange(false, std::memory_order_acq_rel))
        return false;
    if (handle[0] != -1)
        ResetEvent(event_of(this));
    return true;
}

bool wait_handles(wakeup *wake, uint32_t ms)
{
    HANDLE watched[2];
    DWORD count = 0;
    if (wake->handle[0] != -1)
        watched[count++] = event_of(wake);
    HANDLE interrupts = interrupt_event();
    if (interrupts)
        watched[count++] = interrupts;
    // With no handle to wait on, or a failed wait, Sleep fills the time so that the caller's piece
    // still lasts ms.
    DWORD result = count ? WaitForMultipleObjects(count, watched, FALSE, ms) : WAIT_FAILED;
    if (result == WAIT_FAILED)
        Sleep(ms);
    // The interrupt event is always added last, so its index is count - 1. An interrupt gives
    // true; the wakeup's own event gives false.
    return interrupts && result == WAIT_OBJECT_0 + count - 1;
}

}  // namespace smf
