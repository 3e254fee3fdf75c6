// A private JACK server for a benchmark, started and stopped by its PID, and one MIDI input on it
// that stamps the first message and the first note-on to arrive, with jack_get_time (which reads
// CLOCK_MONOTONIC_RAW on Linux).
#ifndef BENCH_PRIVATE_JACK_H
#define BENCH_PRIVATE_JACK_H

#include <cstdint>
#include <sys/types.h>

struct private_jack {
    pid_t server = -1;
    char name[64] = {};
    struct listener *input = nullptr;
};

// Starts jackd as NAME on the dummy driver (synchronous, 256 frames at 48 kHz), points this
// process's clients and children at it, and opens the listener. 0 on success, 1 when the server
// did not come up within 10 s, 2 when the listener could not be set up.
int private_jack_start(private_jack *jack, const char *name);

// Stops the listener and the server: SIGTERM, then SIGKILL after 3 s, after which the server's
// shared memory files are removed. 0 when it stopped by itself.
int private_jack_stop(private_jack *jack);

// Forgets what arrived so far.
void private_jack_rearm(private_jack *jack);

// Microseconds on jack_get_time's clock: when the first message, and the first note-on, arrived
// since the last rearm; 0 while none has.
uint64_t private_jack_first_message_us(const private_jack *jack);
uint64_t private_jack_first_note_us(const private_jack *jack);

#endif
