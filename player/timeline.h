// A song as the player reads it: every event with its absolute time, worked out once from the
// list with the tempo changes applied. Play, WAV rendering, the chase, the position display and the
// song's length all read the same timeline; a seek is a search in it, not a walk.
#ifndef PLAYER_TIMELINE_H
#define PLAYER_TIMELINE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi_bytes.h"
#include "smf_writer.h"

namespace smf {

// Song time is counted in delta x tempo, microsecond-ticks at the list's 480 ticks a quarter
// note: whole numbers, so that sums of fractional gaps cannot drift.
constexpr int64_t units_per_ms = int64_t{list_division} * 1000;
constexpr double units_per_second = units_per_ms * 1000.0;

// The tempo a set-tempo record carries; tempo itself when the record is not one or lacks its bytes.
int32_t tempo_of(const smf_event *event, int32_t tempo);

// Where a song marks a loop, in song time: from start to end (-1: the song's end).
struct loop_marks {
    int64_t start = 0;
    int64_t end = -1;
    bool empty = false;  // the end is marked at the start: no part to repeat, the song plays once
};

struct timed_event {
    const smf_event *event;
    int64_t at;  // song time
};

struct timeline {
    // The list's events up to and including its first end-of-track event: those after it are
    // never played.
    std::vector<timed_event> events;
    loop_marks loop;
    int64_t end = 0;           // where playing ends: the end-of-track event, or the last event
    int64_t last_message = 0;  // the last channel or system exclusive message, 0 when none
};

// Builds the timeline of the list from head. Throws std::bad_alloc when memory runs out.
void timeline_build(timeline *line, const smf_event *head);

// The song's end and its last message's time, and its loop marks, without building a timeline.
int64_t song_end(const smf_event *head, int64_t *last_message);
loop_marks song_loop(const smf_event *head);

// The first event at or after song time at (events.size() when none).
size_t timeline_find(const timeline &line, int64_t at);

// Seconds of song time, and back (a time not a number or before the song's start is 0; one beyond
// any real song is held where sums cannot overflow).
double seconds_of(int64_t units);
int64_t units_of(double seconds);

}  // namespace smf

#endif
