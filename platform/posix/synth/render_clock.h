// The clock of a rendering at once: while it runs, the program's timeGetTime and Sleep read and
// move a virtual clock instead of the system's, so that a player's schedule runs without
// waiting and the renderer places each message at the virtual moment it was sent.
#ifndef PLATFORM_POSIX_SYNTH_RENDER_CLOCK_H
#define PLATFORM_POSIX_SYNTH_RENDER_CLOCK_H

#include <cstdint>

// From now until render_clock_stop the virtual clock answers, starting at the system clock's
// millisecond so that the player sees time go on.
void render_clock_start();
void render_clock_stop();

// Microseconds of virtual time since render_clock_start.
uint64_t render_clock_us();

#endif
