// The clock of a rendering at once: while it runs, the program's timeGetTime and Sleep read and
// move a virtual clock instead of the system's, so that a player's schedule runs without
// waiting and the renderer places each message at the virtual moment it was sent.
#ifndef PLATFORM_POSIX_RENDER_CLOCK_H
#define PLATFORM_POSIX_RENDER_CLOCK_H

#include <cstdint>

#include "../midi_out.h"

// From now until render_clock_stop the virtual clock answers, starting at the system clock's
// millisecond (system_now_ms) so that the player sees time go on.
void render_clock_start(DWORD system_now_ms);
void render_clock_stop();

// Microseconds of virtual time since render_clock_start.
uint64_t render_clock_us();

// While the virtual clock runs: sets *now_ms to its reading (each read moves it on by a
// microsecond) and returns true. Otherwise false, and the system's clock answers.
bool render_clock_read(DWORD *now_ms);

// While the virtual clock runs: moves it on by ms and returns true; otherwise false.
bool render_clock_sleep(DWORD ms);

#endif
