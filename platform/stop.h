// Interrupts (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT; Ctrl+C and Ctrl+Break on Windows) made into a
// request to stop, which every playback sees: it silences its device and returns, so that the
// program can still finish its song file.
#ifndef PLATFORM_STOP_H
#define PLATFORM_STOP_H

namespace smf {

// How long after the first interrupt another one is a new request, which ends the program at
// once; before, it is the same request again (signals sent together).
constexpr int second_interrupt_after_ms = 2000;

// From now on an interrupt asks to stop instead of ending the program at once; another one, once
// the first has been waited for second_interrupt_after_ms, ends it at once. The program's own handlers are kept, called after ours, and put back by
// release_interrupts or finish_interrupt. Call it on the thread that plays: the signal is passed
// to that thread so that its sleep ends at once.
void catch_interrupts();

// True once an interrupt asked to stop. Safe from any thread and from a signal handler.
bool interrupt_caught();

// Puts the program's own handlers back and forgets an interrupt that was caught.
void release_interrupts();

// When an interrupt was caught, ends the process the way that interrupt would have (the status an
// interrupted program has); otherwise puts the program's own handlers back and returns. Either
// way, a release in progress is waited for first (wait_for_releases).
void finish_interrupt();

// Work that has to be done before the process ends, done on a thread of its own (a JACK client
// being closed: a process that ends in the middle of it leaves the server deaf to new clients for
// many seconds). finish_interrupt, and an interrupt that ends the program at once, wait for it
// up to release_wait_ms. Safe from any thread; the waiting is safe in a signal handler.
void release_begins();
void release_ends();
constexpr int release_wait_ms = 3000;

// Waits until no release is in progress, at most ms milliseconds; true when none is.
bool wait_for_releases(int ms);

}  // namespace smf

#endif
