// Ctrl+C and Ctrl+Break in the console become a stop request instead of ending the process, so
// the player silences the device and the program still finishes its song file.
#ifndef PLATFORM_WINDOWS_INTERRUPTS_H
#define PLATFORM_WINDOWS_INTERRUPTS_H

#include <windows.h>

// The console control handler that catch_interrupts installs: TRUE (handled, keep
// running) for Ctrl+C and Ctrl+Break after asking to stop; FALSE for closing, log-off and
// shut-down, after which the system ends the process whatever the handler does.
namespace smf {

BOOL WINAPI console_interrupt(DWORD event);

// The player's sleep: ms milliseconds, cut short (within 10 ms) once *stop is non-zero, and at
// once by an interrupt. Windows' own Sleep cannot be cut short: this waits on an event the
// console handler signals, in pieces of at most 10 ms.
void interruptible_sleep(unsigned ms, const int *stop);

// The event the console handler signals (manual reset: it stays signalled until the interrupt is
// released), or null before catch_interrupts.
HANDLE interrupt_event();

}  // namespace smf

#endif
