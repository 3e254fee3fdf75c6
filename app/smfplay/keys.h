// Keys read from the terminal while songs play. The terminal is put into raw mode (no echo, no
// line editing; Ctrl+C still interrupts) from keys_begin to keys_end and given back on every way
// out: an interrupt or SIGTERM puts it back at once, Ctrl+Z while stopped.
#ifndef APP_SMFPLAY_KEYS_H
#define APP_SMFPLAY_KEYS_H

enum key {
    KEY_NONE,
    KEY_PAUSE,    // space
    KEY_BACK,     // left arrow
    KEY_FORWARD,  // right arrow
    KEY_FASTER,   // +
    KEY_SLOWER,   // -
    KEY_NEXT,     // n
    KEY_QUIT,     // q
};

// Starts reading keys when standard input is a terminal (a console on Windows); false otherwise,
// and nothing changed. Call it after smf_catch_interrupts: its own handlers pass the signals on.
bool keys_begin();

// Gives the terminal and the signal handlers back. Safe to call when keys_begin was not.
void keys_end();

// Waits up to ms milliseconds for a key; KEY_NONE when none came, the key meant nothing, or a
// signal cut the wait short.
key read_key(int ms);

#endif
