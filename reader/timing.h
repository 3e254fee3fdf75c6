// From the file's ticks to the list's ticks. The player counts 480 list ticks per quarter note
// at the tempo of the last set-tempo record (500000 until the first), so:
//
// - Ticks per quarter note that divide 480 (480, 240, 96, 1, ...): each tick becomes 480 /
//   division list ticks and the file's set-tempo events stay in the list as they are. Exact: a
//   file at 480 loads to its own deltas and records.
// - Every other division, and SMPTE divisions (24, 25, 29.97 drop-frame = 30000/1001, 30 frames
//   per second): each event's exact time in microseconds is computed from the file's tempo map
//   in integers (no rounding carried from one event to the next), and the list plays at a fixed
//   tempo of 4800 (one list tick = 10 microseconds) set by a record of its own at the head. A
//   list time is the exact time rounded down to 10 microseconds, so the player's due time, the
//   whole milliseconds of the list time, is the exact time's whole milliseconds: within 1 ms,
//   never early, over any length of song. The file's set-tempo events are then already applied
//   and are left out of the list (kept, the player would follow them a second time). SMPTE files
//   have no tempo map: their set-tempo events are left out too.
#ifndef READER_TIMING_H
#define READER_TIMING_H

#include <cstdint>

#include "midi_bytes.h"  // default_tempo: where a format 2 track's own tempo map starts too

namespace smf {

// The tempo a converted list plays at: 4800 microseconds per 480 ticks, 10 microseconds a tick.
constexpr uint32_t converted_list_tempo = 4800;

struct song_clock {
    bool exact;             // list ticks = file ticks x factor; set-tempo events kept
    int64_t factor;
    // Converted: the exact time since the song began is units / per_us microseconds, units
    // growing by rate a tick from origin_units at origin_tick.
    bool follows_tempo;     // ticks per quarter note: rate is the tempo
    int64_t per_us;
    int64_t rate;
    uint64_t origin_tick;
    int64_t origin_units;
};

// Sets the clock up for the header's division (checked before: not 0, SMPTE frames 24, 25, 29
// or 30, ticks per frame not 0).
void clock_start(song_clock *clock, uint16_t division);

// The list time of a file tick; ticks never go back between calls.
int64_t clock_list_time(const song_clock &clock, uint64_t tick);

// A set-tempo event at tick, on a converted clock that follows the tempo.
void clock_set_tempo(song_clock *clock, uint64_t tick, uint32_t tempo);

// A new format 2 track beginning at tick: its tempo map starts afresh at the default tempo.
void clock_restart(song_clock *clock, uint64_t tick);

}  // namespace smf

#endif
