// The state of one playback, shared by the scheduler and the delivery of single events.
#ifndef PLAYER_PLAYBACK_H
#define PLAYER_PLAYBACK_H

#include <cstdint>

#include "clock.h"
#include "device.h"
#include "smf_writer.h"

namespace smf {

struct playback {
    smf::device *device;
    smf::clock *clock;
    smf::long_message sysex;  // reused for every system exclusive message
    char *sysex_buffer;       // a message the device may still hold; released once unprepared
    uint32_t due_ms;          // when the event being delivered is due, on the clock
    int32_t tempo;            // microseconds per quarter note, changed by set-tempo events
    double start;             // seconds; before it notes are not sent
    double position;          // seconds of song time up to and including the current event
    const int *stop;          // a program's stop request for this playback, or null
    bool quiet;               // print nothing
    bool flush;               // standard output is a terminal: each text is flushed at once
    int ending;               // SMF_PLAY_* once playback ends early
};

// Prints a console text unless the playback is quiet, flushing it at once on a terminal.
void say(const playback *state, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// True once an interrupt or the program asked this playback to stop.
bool stop_requested(const playback *state);

enum delivery_outcome {
    DELIVERY_NEXT,          // go on with the next event
    DELIVERY_END_OF_TRACK,  // the loop ends normally
    DELIVERY_ABORT,         // an error or a stop request: playback ends at once
};

// Acts on one event: follows meta events, sends channel and system exclusive messages.
delivery_outcome deliver_event(playback *state, const smf_event *event);

// Formats a song position in seconds as hours:minutes:seconds ("1:02:05"); a negative position
// shows as the song's start, "0:00:00". Returns out.
char *format_position(char *out, unsigned size, double position);

}  // namespace smf

#endif
