// Formats 0 and 1: every track is read at once, and the event that comes next is always the
// earliest of the tracks' next events; at equal times the track that comes first in the file
// goes first, and a track's own events never change order. A format 0 file with more than one
// track is merged the same way.
//
// Format 2: each track is a song of its own, played after the one before it ends, with its own
// tempo map: it starts at the player's default tempo (500000) whatever the previous track set.
//
// The tracks' end-of-track events are left out: in the merged list one would end playback before
// the other tracks are done. A single one comes last, when the last track ends.
#include "merge.h"

#include "translation.h"

#include <queue>
#include <vector>

#include "list_output.h"
#include "timing.h"
#include "track_events.h"

namespace smf {

namespace {

struct song_state {
    song_clock clock;
    list_output out;
    uint32_t list_tempo;  // the tempo the list has set, in an exact list
};

bool output_at(const load_context &context, song_state *song, uint64_t tick, const uint8_t *bytes,
               uint32_t length, size_t offset)
{
    return output_event(context, &song->out, clock_list_time(song->clock, tick), bytes, length, offset);
}

bool output_tempo(const load_context &context, song_state *song, uint64_t tick, uint32_t tempo, size_t offset)
{
    const uint8_t record[6] = {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16),
                               static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)};
    song->list_tempo = tempo;
    return output_at(context, song, tick, record, sizeof record, offset);
}

// A set-tempo event's value; its length was checked against the track when it was read.
bool read_tempo(const load_context &context, const track_cursor &event, uint32_t *tempo, bool *plain)
{
    if (event.data_length < 3)
        return refuse(context, event.offset, translated("テンポ設定の長さが 3 バイトに足りません"));
    const uint8_t *data = event.bytes + event.data_at;
    *tempo = static_cast<uint32_t>(tempo_of_bytes(data));
    *plain = event.data_length == 3 && event.data_at == 3;
    return true;
}

bool take_event(const load_context &context, song_state *song, const track_cursor &event)
{
    if (event.bytes[0] == 0xFF && event.bytes[1] == 0x51) {
        uint32_t tempo = 0;
        bool plain = false;
        if (!read_tempo(context, event, &tempo, &plain))
            return false;
        if (!song->clock.exact) {
            clock_set_tempo(&song->clock, event.tick, tempo);
            return true;
        }
        // A longer set-tempo event goes in the form the player reads: its first three bytes.
        if (!plain)
            return output_tempo(context, song, event.tick, tempo, event.offset);
        song->list_tempo = tempo;
    }
    return output_at(context, song, event.tick, event.bytes, event.length, event.offset);
}

struct next_up {
    uint64_t tick;
    size_t track;
};

struct comes_later {
    bool operator()(const next_up &a, const next_up &b) const
    {
        return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
    }
};

// Formats 0 and 1; returns the time the last track ends.
bool merge_by_time(const load_context &context, const song_layout &layout, song_state *song, uint64_t *end_tick)
{
    std::vector<track_cursor> cursors(layout.tracks.size());
    std::priority_queue<next_up, std::vector<next_up>, comes_later> waiting;
    *end_tick = 0;
    for (size_t i = 0; i < cursors.size(); ++i) {
        track_start(&cursors[i], layout.tracks[i], 0);
        track_step step = track_next(context, &cursors[i]);
        if (step == TRACK_REFUSED)
            return false;
        if (step == TRACK_EVENT)
            waiting.push(next_up{cursors[i].tick, i});
        else if (cursors[i].tick > *end_tick)
            *end_tick = cursors[i].tick;
    }
    comes_later later;
    while (!waiting.empty()) {
        size_t track = waiting.top().track;
        waiting.pop();
        track_cursor &cursor = cursors[track];
        // Stay on this track while its events come before every other track's next one: with one
        // track, or notes of one track close together, the queue is not touched at all.
        for (;;) {
            if (!take_event(context, song, cursor))
                return false;
            track_step step = track_next(context, &cursor);
            if (step == TRACK_REFUSED)
                return false;
            if (step == TRACK_ENDED) {
                if (cursor.tick > *end_tick)
                    *end_tick = cursor.tick;
                break;
            }
            next_up here{cursor.tick, track};
            if (!waiting.empty() && later(here, waiting.top())) {
                waiting.push(here);
                break;
            }
        }
    }
    return true;
}

// Format 2; returns the time the last track ends.
bool one_after_another(const load_context &context, const song_layout &layout, song_state *song, uint64_t *end_tick)
{
    uint64_t start = 0;
    for (size_t i = 0; i < layout.tracks.size(); ++i) {
        const track_span &span = layout.tracks[i];
        if (i > 0) {
            if (!song->clock.exact)
                clock_restart(&song->clock, start);
            else if (song->list_tempo != default_tempo &&
                     !output_tempo(context, song, start, default_tempo, span.begin))
                return false;
        }
        track_cursor cursor;
        track_start(&cursor, span, start);
        track_step step;
        while ((step = track_next(context, &cursor)) == TRACK_EVENT) {
            if (!take_event(context, song, cursor))
                return false;
        }
        if (step == TRACK_REFUSED)
            return false;
        start = cursor.tick;
    }
    *end_tick = start;
    return true;
}

}  // namespace

bool merge_tracks(const load_context &context, const song_layout &layout, smf_writer *list)
{
    song_state song{};
    clock_start(&song.clock, layout.division);
    song.out.list = list;
    song.list_tempo = default_tempo;
    if (!song.clock.exact && !output_tempo(context, &song, 0, converted_list_tempo, layout.division_offset))
        return false;
    uint64_t end_tick;
    bool merged = layout.format == 2 ? one_after_another(context, layout, &song, &end_tick)
                                     : merge_by_time(context, layout, &song, &end_tick);
    if (!merged)
        return false;
    static const uint8_t end_of_track[3] = {0xFF, 0x2F, 0x00};
    return output_at(context, &song, end_tick, end_of_track, sizeof end_of_track, context.size);
}

}  // namespace smf
