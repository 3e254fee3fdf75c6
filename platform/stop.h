// A request to stop, made by an interrupt (Ctrl+C, SIGTERM) and seen by the player, which then
// silences the device and returns so that the program can still finish its song file.
#ifndef PLATFORM_STOP_H
#define PLATFORM_STOP_H

// From now on an interrupt asks the program to stop instead of ending it at once. Call it on the
// thread that plays: the request reaches that thread wherever the system delivers the signal.
void platform_catch_interrupts();

// True once an interrupt has asked the program to stop. Safe to call from any thread.
bool platform_stop_requested();

// The stop request of the playback on the calling thread, besides interrupts: while *flag is
// watched, platform_sleep on this thread returns within 50 ms of *flag becoming non-zero. Null
// stops watching.
void platform_watch_stop(const int *flag);

// The player's sleep: ms milliseconds on the calling thread, never shorter than asked unless a
// stop was requested meanwhile, in which case it returns within 50 ms (at once on an interrupt).
// On POSIX it is Sleep; on Windows the system's Sleep cannot be cut short, so this waits on an
// event the console handler signals, in pieces of at most 50 ms to the same end.
void platform_sleep(unsigned ms);

// When an interrupt was caught, ends the process the way that interrupt would have (so the
// caller sees the conventional status of an interrupted program); otherwise returns.
void platform_finish_interrupt();

#endif
