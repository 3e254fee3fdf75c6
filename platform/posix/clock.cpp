// The millisecond clock and sleep: CLOCK_MONOTONIC in unsigned 32-bit milliseconds, wrapping at
// 2^32 as the player expects.
#include "../midi_out.h"

#include <cerrno>
#include <ctime>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "../stop.h"

namespace {
unsigned long saved_slack_ns = 0;
int period_holders = 0;
}

// Raising the timer resolution has no direct POSIX form; the closest is a minimal timer slack,
// which halves the overshoot of each sleep.
MMRESULT timeBeginPeriod(UINT)
{
#ifdef __linux__
    if (period_holders++ == 0) {
        int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        saved_slack_ns = slack > 0 ? static_cast<unsigned long>(slack) : 50000;
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
#endif
    return MMSYSERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT)
{
#ifdef __linux__
    if (period_holders > 0 && --period_holders == 0)
        prctl(PR_SET_TIMERSLACK, saved_slack_ns, 0, 0, 0);
#endif
    return MMSYSERR_NOERROR;
}

DWORD timeGetTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

void Sleep(DWORD ms)
{
    timespec left;
    left.tv_sec = static_cast<time_t>(ms / 1000);
    left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal interrupts the sleep; resume it for the time that is left, unless the program
    // has been asked to stop.
#ifdef __linux__
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
#else
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
#endif
        if (platform_stop_requested())
            break;
    }
}
