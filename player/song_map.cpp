// What can be known of a song without playing it: its length, and where it marks a loop.
#include <cstring>

#include "playback.h"
#include "smf_player.h"

namespace smf {

namespace {

// Song time far beyond any real song stays at the largest value instead of wrapping.
int64_t add_saturating(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

bool is_end_of_track(const smf_event *event)
{
    return event->status == 0xFF && event->data1 == 0x2F;
}

// Follows a set-tempo record as the player does (one without its bytes changes nothing).
void follow_tempo(const smf_event *event, int32_t *tempo)
{
    if (event->status == 0xFF && event->data1 == 0x51 && event->extra)
        *tempo = event->extra[0] * 65536 + event->extra[1] * 256 + event->extra[2];
}

int64_t time_of(const smf_event *event, int64_t before, int32_t tempo)
{
    int64_t delta = event->delta > 0 ? event->delta : 0;
    return add_saturating(before, delta * tempo);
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

}  // namespace

loop_marks find_loop_marks(const smf_event *head)
{
    loop_marks marks;
    bool started = false;
    int64_t units = 0;
    int32_t tempo = 500000;
    for (const smf_event *event = head; event && !is_end_of_track(event); event = event->next) {
        units = time_of(event, units, tempo);
        follow_tempo(event, &tempo);
        if (!started && is_loop_start(event)) {
            marks.start = units;
            started = true;
        } else if (mark_named(event, "loopend") && units > marks.start) {
            marks.end = units;
            break;
        }
    }
    return marks;
}

int64_t song_end(const smf_event *head, int64_t *last_message)
{
    int64_t units = 0;
    int64_t last = 0;
    int32_t tempo = 500000;
    for (const smf_event *event = head; event; event = event->next) {
        units = time_of(event, units, tempo);
        if (is_end_of_track(event))
            break;
        follow_tempo(event, &tempo);
        if (event->status != 0xFF)
            last = units;
    }
    if (last_message)
        *last_message = last;
    return units;
}

}  // namespace smf

double smf_song_length(const smf_writer *writer, double *last_event)
{
    int64_t last = 0;
    int64_t end = smf::song_end(writer ? writer->head : nullptr, &last);
    if (last_event)
        *last_event = static_cast<double>(last) / smf::units_per_second;
    return static_cast<double>(end) / smf::units_per_second;
}
