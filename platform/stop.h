// A request to stop, made by an interrupt (Ctrl+C, SIGTERM) and seen by the player, which then
// silences the device and returns so that the program can still finish its song file.
#ifndef PLATFORM_STOP_H
#define PLATFORM_STOP_H

// From now on an interrupt asks the program to stop instead of ending it at once. Call it on the
// thread that plays: the request reaches that thread wherever the system delivers the signal.
void platform_catch_interrupts();

// True once an interrupt has asked the program to stop. Safe to call from any thread.
bool platform_stop_requested();

// When an interrupt was caught, ends the process the way that interrupt would have (so the
// caller sees the conventional status of an interrupted program); otherwise returns.
void platform_finish_interrupt();

#endif
