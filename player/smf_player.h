// The player: plays a writer's event list in real time on a MIDI output device.
#ifndef SMF_PLAYER_H
#define SMF_PLAYER_H

#include "smf_api.h"
#include "smf_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

// Plays writer's list from its head on device device_id (0 is the first device), starting at
// start seconds into the song: before that point nothing is waited for and only controllers,
// programs, pitch bends, tempo changes and system exclusive messages are sent. Reports on
// standard output; holds the device and the 1 ms timer resolution only for the length of the
// call. The list is not changed. A null writer is passed over without touching anything.
SMF_API void smf_play(const smf_writer *writer, double start, unsigned device_id);

// ---- Playback for programs -----------------------------------------------------------------

// How smf_play_with ended.
enum {
    SMF_PLAY_END_OF_TRACK = 0,  // the song played to its end (or to an end-of-track event)
    SMF_PLAY_NO_DEVICE = 1,     // the device could not be opened; nothing was played
    SMF_PLAY_DEVICE_LOST = 2,   // the device went away during playback
    SMF_PLAY_SYSEX_ERROR = 3,   // a system exclusive message failed, or an event the player
                                // cannot send (status 0xF1 to 0xFE) came up
    SMF_PLAY_STOPPED = 4,       // smf_playback_stop, or an interrupt caught by
                                // smf_catch_interrupts; the device was silenced at once
    SMF_PLAY_NO_SONG = 5,       // writer or playback was null; nothing was touched
};

// What one playback is asked to do, and how another thread stops it. Fill it with
// smf_playback_init, set what differs, hand it to smf_play_with.
typedef struct smf_playback {
    double start;        // seconds into the song, as smf_play's start
    unsigned device_id;  // as smf_play's device_id
    int quiet;           // non-zero: nothing is printed at all
    int stop;            // set by smf_playback_stop; read by the playing thread
} smf_playback;

// Start 0.0, device 0, console output on, no stop requested.
SMF_API void smf_playback_init(smf_playback *playback);

// Plays writer's list as smf_play does (the same schedule, display and texts unless quiet) and
// returns how it ended, one of SMF_PLAY_*. At the end of the song the notes are turned off and
// left to ring out; a stop or an error silences the device at once. The texts appear at once on a terminal whatever
// buffering the program gave standard output.
SMF_API int smf_play_with(const smf_writer *writer, smf_playback *playback);

// Asks the playback to stop, from any thread: within 100 ms the device is silenced (All Notes
// Off on every channel) and smf_play_with returns SMF_PLAY_STOPPED. A stop requested before
// smf_play_with begins makes it return at once after opening and silencing the device;
// smf_playback_init clears it.
SMF_API void smf_playback_stop(smf_playback *playback);

// From now on Ctrl+C and SIGTERM (on Windows, Ctrl+C and Ctrl+Break) no longer end the program
// at once: playback on the thread that called this is silenced and returns SMF_PLAY_STOPPED, so
// the program can still close its song file. After that, smf_finish_interrupt ends the program
// the way the interrupt would have. Call it on the thread that plays.
SMF_API void smf_catch_interrupts(void);

// Non-zero once an interrupt caught by smf_catch_interrupts arrived.
SMF_API int smf_interrupted(void);

// When an interrupt was caught, ends the process as that interrupt would have (the status an
// interrupted program has); otherwise returns at once.
SMF_API void smf_finish_interrupt(void);

#ifdef __cplusplus
}
#endif

#endif
