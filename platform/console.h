// Console set-up for the program's texts: standard output is flushed after every print when it
// is a terminal (so the position display rewrites itself in place) and fully buffered otherwise.
#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

void platform_console_setup();

// True when standard output is a terminal (a console on Windows).
bool platform_output_is_terminal();

#endif
