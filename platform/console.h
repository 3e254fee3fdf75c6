// Console set-up for the player's texts: standard output is flushed after every print when it is
// a terminal (so the position display rewrites itself in place) and fully buffered otherwise; on
// Windows a console is switched to code page 932 for the program's run.
#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

namespace smf {

void console_setup();

// True when standard output is a terminal (a console on Windows).
bool output_is_terminal();

}  // namespace smf

#endif
