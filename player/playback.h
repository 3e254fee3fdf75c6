// The state of one playback, shared by the scheduler and the delivery of single events.
#ifndef PLAYER_PLAYBACK_H
#define PLAYER_PLAYBACK_H

#include <cstdint>

#include "clock.h"
#include "device.h"
#include "smf_player.h"
#include "smf_writer.h"

namespace smf {

// Song time is counted in delta x tempo, microsecond-ticks at the list's 480 ticks a quarter
// note: whole numbers, so that sums of fractional gaps cannot drift.
constexpr int64_t division = 480;
constexpr int64_t units_per_ms = division * 1000;
constexpr double units_per_second = units_per_ms * 1000.0;

struct playback {
    smf::device *device;
    smf::clock *clock;
    smf::long_message sysex;  // reused for every system exclusive message
    char *sysex_buffer;       // a message the device may still hold; released once unprepared
    uint32_t due_ms;          // when the event being delivered is due, on the clock
    int32_t tempo;            // microseconds per quarter note, changed by set-tempo events
    double start;             // seconds; before it notes are not sent (a start, a seek, a loop)
    double position;          // seconds of song time up to and including the current event
    const int *stop;          // a program's stop request for this playback, or null
    bool quiet;               // print nothing
    bool hide_position;       // print no position display
    bool flush;               // standard output is a terminal: each text is flushed at once
    int ending;               // SMF_PLAY_* once playback ends early
    smf_player *control;      // requests from other threads (pause, seek, tempo), or null
    // What the device is sounding, so that a pause, a seek or a loop's restart can end it.
    bool sounding[16][128];   // a note-on sent and its note-off not yet
    uint8_t sustain[16];      // the damper pedal's value in the song, per channel
    bool lifted[16];          // held in the song but lifted by silence (a pause, a seek)
    void (*text)(void *context, int type, const char *bytes, unsigned length);
    void *text_context;
    void (*report)(void *context, int kind, const char *text);  // the program's, or null: printed
    void *report_context;
};

// A console text of kind (SMF_REPORT_*) in the program's language: handed to the program's
// report callback where it set one, else printed unless the playback is quiet, flushed at once
// on a terminal.
void say(const playback *state, int kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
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

// Note-offs for the notes sounding and the sustain pedals lifted, due now. keep_pedals: the
// pedals the song holds are remembered for restore_pedals (a pause, a seek that goes on from
// where it is), else forgotten (the state is sent again from the song's start).
void silence(playback *state, bool keep_pedals);
// Puts down again the pedals that silence lifted and kept.
void restore_pedals(playback *state);

// The text of a meta event record (what follows its length), as far as the record holds it.
// False when its length cannot be read.
bool meta_text(const smf_event *event, const uint8_t **bytes, uint32_t *count);

// Formats a song position in seconds as hours:minutes:seconds ("1:02:05"); a negative position
// shows as the song's start, "0:00:00". Returns out.
char *format_position(char *out, unsigned size, double position);

// Where a song marks a loop, in song time: from start to end (-1: the song's end).
struct loop_marks {
    int64_t start = 0;
    int64_t end = -1;
};
loop_marks find_loop_marks(const smf_event *head);

// Song time where playing the list ends (its end-of-track event, or its last event), and that of
// the last message it sends.
int64_t song_end(const smf_event *head, int64_t *last_message);

}  // namespace smf

#endif
