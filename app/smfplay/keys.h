// Keys read from the terminal while songs play, and the shell's job control. The terminal is put
// into raw mode (no echo, no line editing; Ctrl+C still interrupts) only while the program is
// the terminal's foreground job, and given back on every way out: an interrupt or SIGTERM puts it
// back at once, Ctrl+Z before the program stops. A background job (started with &, or sent on
// with bg) never touches the terminal's modes and reads no key.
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
    KEY_SUSPEND,  // Ctrl+Z (SIGTSTP): the caller silences the playback, then calls keys_suspend
    KEY_TRANSPOSE_DOWN,  // t
    KEY_TRANSPOSE_UP,    // T
    KEY_SET_A,           // a
    KEY_SET_B,           // b
    KEY_CLEAR_AB,        // c
    KEY_MUTE_1,          // 1 to 9: channels 1 to 9 (KEY_MUTE_1 + channel - 1)...
    KEY_MUTE_10 = KEY_MUTE_1 + 9,  // ...and 0: channel 10
};

// The key a character is (the arrows come as codes of their own); KEY_NONE for any other.
key key_of(int c);

// Takes Ctrl+Z over (POSIX) and starts reading keys when standard input is a terminal (a console
// on Windows): true then, false otherwise. Call it after smf_catch_interrupts: its own handlers
// pass the signals on.
bool keys_begin();

// Gives the terminal and the signal handlers back. Safe to call when keys_begin was not.
void keys_end();

// Waits up to ms milliseconds for a key; KEY_NONE when none came, the key meant nothing, or a
// signal cut the wait short. Without keys, or in the background, it only waits (and still
// reports KEY_SUSPEND).
key read_key(int ms);

// Stops the program as Ctrl+Z asked, the terminal given back; returns once the shell continues
// it (fg or bg). Nothing on Windows.
void keys_suspend();

#endif
