// What smfrec shows while it records, and the outside texts it shows (port names, file names,
// the system's words) made harmless: no byte that came from outside reaches the terminal's
// control sequences.
#ifndef APP_SMFREC_DISPLAY_H
#define APP_SMFREC_DISPLAY_H

#include <string>

// text with every control character (C0, DEL, and C1 in UTF-8 or as raw bytes) and every byte
// that does not begin a whole UTF-8 character replaced by '?'. On Windows, where names are in the
// system's code page, only the C0 controls and DEL are replaced.
std::string shown(const std::string &text);

// "C4" for key 60 (channel 1 shown as "C4 ch1"), or the "none" text for -1.
std::string note_name(int key, int channel);

// h:mm:ss.t
std::string take_time(double seconds);

// True when standard output is a terminal: the status line is then rewritten in place.
bool output_is_terminal();

#endif
