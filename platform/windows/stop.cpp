// The stop request, and the player's sleep that it cuts short. The console calls the handler on
// a thread of its own, hence the atomics.
#include "../clock.h"
#include "../stop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "interrupts.h"

namespace smf {

namespace {
std::atomic<bool> interrupted{false};
// Signalled by the handler so that a sleep of seconds ends at once; made once, never closed.
std::atomic<HANDLE> wake_sleeper{nullptr};

HANDLE sleeper_event()
{
    HANDLE event = wake_sleeper.load();
    if (event)
        return event;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset: stays signalled
    if (!made)
        return nullptr;
    if (!wake_sleeper.compare_exchange_strong(event, made)) {
        CloseHandle(made);
        return event;
    }
    return made;
}


long long now_us()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return count.QuadPart / frequency.QuadPart * 1000000LL +
           count.QuadPart % frequency.QuadPart * 1000000LL / frequency.QuadPart;
}
}  // namespace

BOOL WINAPI console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interrupted.store(true);
    if (HANDLE wake = wake_sleeper.load())
        SetEvent(wake);
    return TRUE;
}

void catch_interrupts()
{
    sleeper_event();
    SetConsoleCtrlHandler(console_interrupt, TRUE);
}

bool interrupt_caught()
{
    return interrupted.load();
}

void release_interrupts()
{
    SetConsoleCtrlHandler(console_interrupt, FALSE);
    interrupted.store(false);
    if (HANDLE wake = wake_sleeper.load())
        ResetEvent(wake);
}

HANDLE interrupt_event()
{
    return wake_sleeper.load();
}

namespace {
std::atomic<int> releases{0};
}  // namespace

void release_begins()
{
    releases.fetch_add(1);
}

void release_ends()
{
    releases.fetch_sub(1);
}

bool wait_for_releases(int ms)
{
    for (int waited = 0; releases.load() > 0 && waited < ms; waited += 5)
        Sleep(5);
    return releases.load() == 0;
}

// A console program ended by Ctrl+C exits with STATUS_CONTROL_C_EXIT; exit() rather than
// ExitProcess so that standard output is flushed and the console's code page restored.
void finish_interrupt()
{
    wait_for_releases(release_wait_ms);
    if (interrupted.load())
        std::exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
    release_interrupts();
}

// Waits to the same end as Sleep(ms) would, in pieces of at most stop_watch_ms so that the stop
// flag is seen, on the handler's event so that an interrupt is seen at once. Each piece is waited
// for in whole milliseconds, so it never ends before the time asked.
void interruptible_sleep(unsigned ms, const int *stop)
{
    const long long end = now_us() + static_cast<long long>(ms) * 1000;
    HANDLE wake = wake_sleeper.load();
    for (;;) {
        if (stop_seen(stop))
            return;
        const long long left_us = end - now_us();
        if (left_us <= 0)
            return;
        long long piece = (left_us + 999) / 1000;
        if (piece > stop_watch_ms)
            piece = stop_watch_ms;
        if (!wake || WaitForSingleObject(wake, static_cast<DWORD>(piece)) == WAIT_FAILED)
            Sleep(static_cast<DWORD>(piece));
    }
}

}  // namespace smf
