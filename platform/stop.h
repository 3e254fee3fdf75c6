// A request to stop, made by an interrupt (Ctrl+C, SIGTERM) and seen by the player, which then
// silences the device and returns so the program can still finish its song file.
#ifndef PLATFORM_STOP_H
#define PLATFORM_STOP_H

// True once an interrupt has asked the program to stop. Safe to call from any thread.
bool platform_stop_requested();

#endif
