// Ctrl+C and Ctrl+Break in the console become a stop request instead of ending the process, so
// the player silences the device and the program still finishes its song file.
#ifndef PLATFORM_WINDOWS_INTERRUPTS_H
#define PLATFORM_WINDOWS_INTERRUPTS_H

#include <windows.h>

// The console control handler that platform_catch_interrupts installs: TRUE (handled, keep
// running) for Ctrl+C and Ctrl+Break after asking to stop; FALSE for closing, log-off and
// shut-down, after which the system ends the process whatever the handler does.
BOOL WINAPI console_interrupt(DWORD event);

#endif
