// Building the timeline: one walk of the list, the tempo map applied as it goes.
#include "timeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "event_bytes.h"

namespace smf {

int32_t tempo_of(const smf_event *event, int32_t tempo)
{
    // A set-tempo record always carries three bytes in extra; one without is malformed and
    // leaves the tempo as it is.
    if (event->status == 0xFF && event->data1 == 0x51 && event->extra)
        return tempo_of_bytes(event->extra);
    return tempo;
}

namespace {

bool is_end_of_track(const smf_event *event)
{
    return event->status == 0xFF && event->data1 == 0x2F;
}

// A marker or cue point whose text is name, ASCII case ignored.
bool mark_named(const smf_event *event, const char *name)
{
    if (event->status != 0xFF || (event->data1 != 0x06 && event->data1 != 0x07))
        return false;
    const uint8_t *bytes;
    uint32_t count;
    if (!meta_text(event, &bytes, &count) || count != std::strlen(name))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<uint8_t>(c - 'A' + 'a');
        if (c != static_cast<uint8_t>(name[i]))
            return false;
    }
    return true;
}

bool is_loop_start(const smf_event *event)
{
    return ((event->status & 0xF0) == 0xB0 && event->data1 == 111) || mark_named(event, "loopstart");
}

// Walks the list as the player plays it: each event's song time, up to the first end of track.
// A song's deltas are never negative (the writer records none); a list built otherwise is played
// as if such an event came at once, so that time never runs backwards.
template <typename Visit>
int64_t walk(const smf_event *head, Visit visit)
{
    int64_t at = 0;
    int32_t tempo = default_tempo;
    for (const smf_event *event = head; event; event = event->next) {
        int64_t delta = event->delta > 0 ? event->delta : 0;
        at = add_saturating(at, delta * tempo);
        visit(event, at);
        if (is_end_of_track(event))
            break;
        tempo = tempo_of(event, tempo);
    }
    return at;
}

}  // namespace

namespace {

// Takes the loop marks from the events as the walk meets them: the first start (a marker or cue
// point "loopStart", or controller 111 on any channel), then the first end after it ("loopEnd";
// one at the start's very time leaves nothing to repeat: the loop is refused).
struct loop_finder {
    loop_marks marks;
    bool started = false, ended = false;

    void see(const smf_event *event, int64_t at)
    {
        if (!started && !ended && is_loop_start(event)) {
            marks.start = at;
            started = true;
        } else if (!ended && mark_named(event, "loopend")) {
            if (at > marks.start) {
                marks.end = at;
                ended = true;
            } else if (started && at == marks.start) {
                marks.empty = true;
                ended = true;
            }
        }
    }
};

}  // namespace

void timeline_build(timeline *line, const smf_event *head)
{
    line->events.clear();
    loop_finder loop;
    int64_t last = 0;
    line->end = walk(head, [&](const smf_event *event, int64_t at) {
        line->events.push_back({event, at});
        if (event->status != 0xFF)
            last = at;
        loop.see(event, at);
    });
    line->loop = loop.marks;
    line->last_message = last;
}

loop_marks song_loop(const smf_event *head)
{
    loop_finder loop;
    walk(head, [&](const smf_event *event, int64_t at) { loop.see(event, at); });
    return loop.marks;
}

int64_t song_end(const smf_event *head, int64_t *last_message)
{
    int64_t last = 0;
    int64_t end = walk(head, [&](const smf_event *event, int64_t at) {
        if (event->status != 0xFF)
            last = at;
    });
    if (last_message)
        *last_message = last;
    return end;
}

size_t timeline_find(const timeline &line, int64_t at)
{
    auto found = std::lower_bound(line.events.begin(), line.events.end(), at,
                                  [](const timed_event &e, int64_t t) { return e.at < t; });
    return static_cast<size_t>(found - line.events.begin());
}

double seconds_of(int64_t units)
{
    return static_cast<double>(units) / units_per_second;
}

int64_t units_of(double seconds)
{
    double units = seconds * units_per_second;
    if (!(units > 0))
        return 0;
    return units < static_cast<double>(INT64_MAX / 4) ? static_cast<int64_t>(std::llround(units)) : INT64_MAX / 4;
}

}  // namespace smf
