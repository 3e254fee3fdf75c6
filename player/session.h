// A session owns one running playback: the song's timeline, the device and the clock it plays on,
// where it stands, what other threads asked of it, and what the device has been sent. Each fact is
// kept here once; the files of player/ each do one job on it:
//   timing.cpp   when: the clock map, waiting for what is due (woken at once by a request)
//   chase.cpp    what state: the song's at any point, and the few messages that set it
//   deliver.cpp  what bytes: channel and system exclusive messages to the device
//   control.cpp  what was asked: requests from other threads, taken up at one place
//   report.cpp   what to show: the texts, the position display, progress and text callbacks
//   practice.cpp what a musician asked: transpose, channel mask, an A-B section with count-in
//   session.cpp  the playback itself: opening, the moves (start, seek, loop), the loop over events
//   playback_calls.cpp  the public calls that start one (smf_play, smf_play_with) and describe a song
#ifndef PLAYER_SESSION_H
#define PLAYER_SESSION_H

#include <cstdint>

#include "clock.h"
#include "device.h"
#include "receiver_state.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "timeline.h"

namespace smf {

constexpr int32_t scale_one = 1000000;  // tempo scales are kept in millionths
constexpr int64_t progress_step = units_per_ms * 100;  // song time between progress calls

// How song time maps onto the clock: song time anchor_song is at the clock's anchor_ms plus
// anchor_rem / units_per_ms, and from there song time runs scale millionths as fast as the clock.
struct clock_map {
    uint32_t anchor_ms = 0;
    int64_t anchor_rem = 0;   // 0 to units_per_ms - 1
    int64_t anchor_song = 0;
    int32_t scale = scale_one;
};

// Song positions after the events due in the same millisecond: printing takes longer than a
// send (10 to 60 us on a terminal), and a chord's notes belong together. The screen ends up
// showing what it showed when each message was followed by its display; only the displays that
// the next one overwrote at once are left out.
struct pending_display {
    bool due = false;
    int64_t at = 0;
};

// What a musician practising asked of the playback (practice.cpp).
struct practice_state {
    int transpose = 0;
    uint16_t channel_mask = 0xFFFF;
    int volume = 100;            // percent, applied to every volume controller sent
    bool section = false;        // an A-B section replaces the song's loop and passes
    int count_in = 0;
    int64_t beat = 0;            // song time of a count-in beat: the time signature's at A
    int32_t base_scale = scale_one;  // the first pass's tempo scale
    int32_t step = 0;            // added a pass
    int32_t max_scale = 4 * scale_one;
    loop_marks song_loop;        // the song's own loop and passes, back when the section ends
    int song_passes = 1;
};

struct session {
    // What it plays on.
    device *out = nullptr;
    clock *timing = nullptr;
    const int *stop = nullptr;      // the program's stop request (smf_playback's stop)
    smf_player *control = nullptr;  // requests from other threads, or null
    timeline song;

    // What the program asked for.
    bool quiet = false;          // print nothing
    bool hide_position = false;  // no position display
    bool flush = false;          // standard output is a terminal: each text is flushed at once
    int passes = 1;              // how many times the song (or its loop) plays; 0: until stopped
    void (*progress)(void *, double) = nullptr;
    void *progress_context = nullptr;
    void (*text)(void *, int, const char *, unsigned) = nullptr;
    void *text_context = nullptr;
    void (*report)(void *, int, const char *) = nullptr;  // the program's, or null: printed
    void *report_context = nullptr;

    // Where it stands. Due times are derived from the exact song time along the clock map,
    // never from the sum of truncated gaps: fractional gaps then cannot drift.
    clock_map line;
    uint32_t due_ms = 0;         // when the event being delivered (or the last one) is due
    size_t next = 0;             // the timeline's next event to take up
    int64_t units = 0;           // song time of the event before it
    int64_t target = 0;          // the last move's point (a start, a seek, a loop's start)
    bool from_target = false;    // the next event waits from target, not from the event before
    bool pinned = false;         // a loop's restart: the map stays where the loop's end put it
    bool replanned = false;      // the map moved: the next wait is measured on the clock
    bool short_pass = false;     // a loop's pass stretched to its shortest: slept, not polled
    int pass = 1;
    practice_state practice;
    int ending = SMF_PLAY_END_OF_TRACK;  // SMF_PLAY_* once playback ends early

    // What the device has been sent: its receiver state, the notes it sounds, the pedals.
    receiver_state sent;
    bool sounding[16][128] = {};  // a note-on sent and its note-off not yet
    uint8_t sustain[16] = {};     // the damper pedal's value in the song, per channel
    bool lifted[16] = {};         // held in the song but lifted by silence (a pause, a seek)

    // What is shown.
    pending_display display;
    int64_t next_mark = 0;       // song time of the next progress call
    int64_t called_at = -1;      // song time of the last one
};

// ---- timing.cpp
int64_t to_clock(int64_t song, int32_t scale);
int64_t to_song(int64_t clock_units, int32_t scale);
// The clock's millisecond at which song time song is due (song before the anchor: the anchor).
uint32_t due_of(const clock_map &line, int64_t song);
// The song time at the clock's millisecond now.
int64_t song_at(const clock_map &line, uint32_t now);
// From the clock's millisecond now on at another scale: the song time reached keeps its timing.
void rescale(clock_map &line, uint32_t now, int32_t scale);
// The clock map starts song time at at from the clock's millisecond now.
void anchor_at(clock_map &line, uint32_t now, int64_t at);

enum wait_result {
    WAIT_DUE,
    WAIT_STOPPED,
    WAIT_ASKED,  // another thread asked for something: the caller takes it up, then waits again
};
// Waits until due: sleeps most of the gap (gap_ms after the clock reading from, less the previous
// event's lateness), then polls the clock.
wait_result wait_until_due(session *s, uint32_t from, uint32_t due, double gap_ms, uint32_t late_ms, int64_t due_units);
bool stop_requested(const session *s);

// ---- report.cpp
// A console text of kind (SMF_REPORT_*) in the program's language: handed to the program's
// report callback where it set one, else printed unless the session is quiet, flushed at once
// on a terminal.
void say(const session *s, int kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void show_position(const session *s, int64_t at);
// The display left pending by the events of one millisecond, and the progress call due.
void show_pending(session *s);
void call_progress(session *s, int64_t at);
// Tells other threads where the song stands: between floor and ceiling along the clock map.
void show_view(const session *s, int64_t floor, int64_t ceiling);
// Formats a song position in seconds as hours:minutes:seconds ("1:02:05"); a negative position
// shows as the song's start, "0:00:00". Returns out.
char *format_position(char *out, unsigned size, double position);

// ---- deliver.cpp
enum delivery_outcome {
    DELIVERY_NEXT,          // go on with the next event
    DELIVERY_END_OF_TRACK,  // the loop ends normally
    DELIVERY_ABORT,         // an error or a stop request: playback ends at once
};
// Acts on one event: follows meta events, sends channel and system exclusive messages.
delivery_outcome deliver_event(session *s, const smf_event *event);
// A channel message of up to three bytes, due now or at the event's time; the device's state is
// followed. False once the device is gone (the ending is set).
bool send_channel(session *s, const uint8_t *bytes, uint32_t length, uint32_t due_ms);
// Note-offs for the notes sounding and the sustain pedals lifted, due now. keep_pedals: the
// pedals the song holds are remembered for restore_pedals (a pause).
void silence(session *s, bool keep_pedals);
// Puts down again the pedals that silence lifted and kept.
void restore_pedals(session *s);

// ---- control.cpp
enum control_outcome {
    CONTROL_GO_ON,    // the clock map may have changed: due times are worked out again
    CONTROL_MOVED,    // a seek: the event taken up is dropped
    CONTROL_STOPPED,
};
// Whether another thread asked for something not yet taken up.
bool asked(const session *s);
// Takes up what other threads asked for: a tempo scale from now on, a pause (waited out there),
// a seek. ceiling: the song time of the event being waited for, which the position does not pass.
control_outcome take_controls(session *s, int64_t ceiling);

// ---- practice.cpp
// Whether a section's or a practice's values lie in their ranges.
bool section_valid(const smf_section &section);
bool practice_valid(const smf_practice &practice);
// A channel message about to be sent, as transpose and channel mask make it (bytes changed in
// place); false: it is not sent.
bool practice_filter(const session *s, uint8_t *bytes, uint32_t length);
// A volume controller's value as the practice's volume scales it.
uint8_t scaled_volume(const session *s, uint8_t value);
// Transpose and mask from now on: the notes they would leave hanging are ended first.
void change_transpose(session *s, int semitones);
void change_channel_mask(session *s, uint16_t mask);
// A section set (b > a) or cleared; moves to its start when the position lies outside it.
// CONTROL_MOVED unless stopped: the event waited for is looked at again.
control_outcome take_section(session *s, const smf_section &section, uint32_t now);
// Puts a section in place of the song's loop (no move).
void section_begin(session *s, const smf_section &section);
// At the start of a pass of the section: its tempo scale, set from the loop's start on.
void pass_tempo(session *s);
// The count-in before a pass that starts at the section's start, the session placed there: the
// clock map is put off by its length. Stopped: false.
bool count_in(session *s);
// The section's last pass has reached its end.
bool past_section(const session *s, int64_t at);

// ---- session.cpp
// The song's loop (or the section) plays again after this pass.
bool loops_again(const session *s);
// Moves to song time target (no further than the song's end): the sounding notes end, the
// device gets the song's state there (the chase), and the first event at or after it waits its own
// time minus target. now: the clock's reading, where the song time target is put.
delivery_outcome seek_to(session *s, int64_t target, uint32_t now);
// A seek's target in song time, no further than the song's end.
int64_t seek_units(const session *s, double seconds);

}  // namespace smf

#endif
