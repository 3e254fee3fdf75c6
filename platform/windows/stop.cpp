// The stop request. The console calls the handler on a thread of its own, hence the atomic.
#include "../stop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "interrupts.h"

namespace {
std::atomic<bool> interrupted{false};
}

BOOL WINAPI console_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interrupted.store(true);
    return TRUE;
}

void platform_catch_interrupts()
{
    SetConsoleCtrlHandler(console_interrupt, TRUE);
}

bool platform_stop_requested()
{
    return interrupted.load();
}

// A console program ended by Ctrl+C exits with STATUS_CONTROL_C_EXIT; exit() rather than
// ExitProcess so that standard output is flushed and the console's code page restored.
void platform_finish_interrupt()
{
    if (interrupted.load())
        std::exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
}

// The system's Sleep cannot be cut short from another thread; the player looks at the request
// between its sleeps and polls.
void platform_watch_stop(const int *)
{
}
