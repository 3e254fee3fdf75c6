// Practice with a song: notes moved by a transpose, channels muted, and an A-B section played
// pass after pass with a count-in before each and the tempo rising. The section takes the place
// of the song's own loop marks, so the passes are the loop's passes (session.cpp) and every
// restart chases the song's state at A as any loop does.
#include <cmath>
#include <cstring>
#include <string>
#include <mutex>

#include "devices.h"

#include "control.h"
#include "event_bytes.h"
#include "session.h"

namespace smf {

namespace {

constexpr uint8_t percussion = 9;   // channel 10
constexpr uint8_t click_key = 37;   // side stick
constexpr uint8_t click_velocity = 100;

bool muted(const session *s, uint8_t channel)
{
    return (s->practice.channel_mask >> channel & 1) == 0;
}

// Note-offs for the notes sounding on the channels chosen.
void end_notes(session *s, uint16_t channels)
{
    uint32_t now = s->timing->now_ms();
    for (uint8_t channel = 0; channel < 16; ++channel)
        if (channels >> channel & 1)
            for (uint8_t key = 0; key < 128; ++key)
                if (s->sounding[channel][key]) {
                    const uint8_t off[3] = {static_cast<uint8_t>(0x80 | channel), key, 0};
                    send_channel(s, off, 3, now);
                }
}

// The beat of the time signature in effect at song time at (a quarter note without one), at
// the tempo in effect there, in song time.
int64_t beat_at(const timeline &song, int64_t at)
{
    int32_t tempo = default_tempo;
    int denominator_power = 2;
    for (const timed_event &timed : song.events) {
        if (timed.at > at)
            break;
        const smf_event *event = timed.event;
        if (event->status != 0xFF)
            continue;
        tempo = tempo_of(event, tempo);
        const uint8_t *bytes;
        uint32_t count;
        if (event->data1 == 0x58 && meta_text(event, &bytes, &count) && count >= 2 && bytes[1] <= 6)
            denominator_power = bytes[1];
    }
    // A quarter is list_division x tempo; the beat is a whole note over 2^power.
    return int64_t{list_division} * tempo * 4 / (int64_t{1} << denominator_power);
}

int64_t floor_div(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void tell_scale(session *s, int32_t scale)
{
    if (!s->control)
        return;
    std::lock_guard<std::mutex> hold(s->control->lock);
    s->control->scale = scale;
}

}  // namespace

bool section_valid(const smf_section &section)
{
    if (!(section.b > section.a))
        return true;  // no section: nothing else is read
    return section.a >= 0 && section.passes >= 0 && section.passes <= 100000 && section.count_in >= 0 &&
           section.count_in <= 32 && section.tempo_step >= 0 && section.tempo_step <= 4 &&
           section.tempo_max >= 0.25 && section.tempo_max <= 4;
}

bool practice_valid(const smf_practice &practice)
{
    bool render_known = !practice.render_path || !practice.render_path[0] ||
                        smf_render_format(practice.render_path) != SMF_RENDER_UNKNOWN;
    return practice.transpose >= -24 && practice.transpose <= 24 && section_valid(practice.section) &&
           practice.volume >= 0 && practice.volume <= 200 && !std::isnan(practice.gain) && practice.gain <= 10 &&
           render_known;
}

bool practice_filter(const session *s, uint8_t *bytes, uint32_t length)
{
    uint8_t kind = bytes[0] & 0xF0;
    uint8_t channel = bytes[0] & 0x0F;
    if (length < 3 || kind < 0x80 || kind > 0xA0)
        return true;  // controllers, programs, pressure and bends go whatever is asked
    if (channel != percussion) {
        int key = bytes[1] + s->practice.transpose;
        if (key < 0 || key > 127)
            return false;  // its note-off goes the same way: nothing hangs
        bytes[1] = static_cast<uint8_t>(key);
    }
    if (!muted(s, channel))
        return true;
    // A muted channel's note-off still ends a note it sounds (none should, muting ended them).
    bool note_off = kind == 0x80 || (kind == 0x90 && bytes[2] == 0);
    return note_off && s->sounding[channel][bytes[1]];
}

uint8_t scaled_volume(const session *s, uint8_t value)
{
    int scaled = (value * s->practice.volume + 50) / 100;
    return static_cast<uint8_t>(scaled > 127 ? 127 : scaled);
}

void change_transpose(session *s, int semitones)
{
    if (semitones == s->practice.transpose)
        return;
    // The song's note-offs would come moved by the new amount and miss the notes sounding.
    end_notes(s, static_cast<uint16_t>(0xFFFF & ~(1u << percussion)));
    s->practice.transpose = semitones;
}

void change_channel_mask(session *s, uint16_t mask)
{
    uint16_t muting = static_cast<uint16_t>(s->practice.channel_mask & ~mask);
    s->practice.channel_mask = mask;
    end_notes(s, muting);
}

void section_begin(session *s, const smf_section &section)
{
    practice_state &p = s->practice;
    if (!p.section) {
        p.song_loop = s->song.loop;
        p.song_passes = s->passes;
    }
    p.section = true;
    int64_t a = seek_units(s, section.a);
    int64_t b = units_of(section.b);
    s->song.loop.start = a;
    s->song.loop.end = b >= s->song.end ? -1 : b;  // to the song's end: its last events play
    s->song.loop.empty = s->song.loop.end >= 0 && s->song.loop.end <= a;
    s->passes = section.passes;
    s->pass = 1;
    p.count_in = section.count_in;
    p.beat = beat_at(s->song, a);
    p.base_scale = s->line.scale;
    p.step = static_cast<int32_t>(std::lround(section.tempo_step * scale_one));
    p.max_scale = scale_of(section.tempo_max);
}

control_outcome take_section(session *s, const smf_section &section, uint32_t now)
{
    practice_state &p = s->practice;
    if (!(section.b > section.a)) {
        if (p.section) {
            s->song.loop = p.song_loop;
            s->passes = p.song_passes;
            s->pass = 1;
            p.section = false;
        }
        return CONTROL_MOVED;  // the event waited for is looked at again: it may end a pass now
    }
    section_begin(s, section);
    int64_t at = s->units > s->target ? s->units : s->target;
    int64_t end = s->song.loop.end >= 0 ? s->song.loop.end : s->song.end;
    if (at >= s->song.loop.start && at < end)
        return CONTROL_MOVED;  // the pass under way is the first; the event waited for may end it
    if (seek_to(s, s->song.loop.start, now) == DELIVERY_ABORT || !count_in(s))
        return CONTROL_STOPPED;
    return CONTROL_MOVED;
}

void pass_tempo(session *s)
{
    const practice_state &p = s->practice;
    if (!p.section || p.step == 0)
        return;
    int64_t scale = p.base_scale + static_cast<int64_t>(p.step) * (s->pass - 1);
    if (scale > p.max_scale)
        scale = p.max_scale > p.base_scale ? p.max_scale : p.base_scale;
    s->line.scale = static_cast<int32_t>(scale);
    tell_scale(s, s->line.scale);
}

bool count_in(session *s)
{
    const practice_state &p = s->practice;
    if (!p.section || p.count_in <= 0)
        return true;
    const int64_t beat = to_clock(p.beat, s->line.scale);
    // The pass starts after the clicks: the map's anchor (the section's start) moves on by them.
    int64_t moved = s->line.anchor_rem + beat * p.count_in;
    s->line.anchor_ms += static_cast<uint32_t>(moved / units_per_ms);
    s->line.anchor_rem = moved % units_per_ms;
    for (int click = 0; click < p.count_in; ++click) {
        // Measured back from the anchor each time: a pause moves the anchor on.
        int64_t back = s->line.anchor_rem - beat * (p.count_in - click);
        uint32_t due = s->line.anchor_ms + static_cast<uint32_t>(floor_div(back, units_per_ms));
        for (;;) {
            uint32_t now = s->timing->now_ms();
            int32_t ahead = static_cast<int32_t>(due - now);
            wait_result waited = wait_until_due(s, now, due, ahead > 0 ? ahead : 0, 0, s->target);
            if (waited == WAIT_DUE)
                break;
            if (waited == WAIT_STOPPED)
                return false;
            control_outcome taken = take_controls(s, s->target);
            if (taken == CONTROL_STOPPED)
                return false;
            if (taken == CONTROL_MOVED)
                return true;  // the count-in is left for where the move went
            back = s->line.anchor_rem - beat * (p.count_in - click);
            due = s->line.anchor_ms + static_cast<uint32_t>(floor_div(back, units_per_ms));
        }
        const uint8_t off[3] = {0x80 | percussion, click_key, 0};
        const uint8_t on[3] = {0x90 | percussion, click_key, click_velocity};
        if ((s->sounding[percussion][click_key] && !send_channel(s, off, 3, due)) || !send_channel(s, on, 3, due))
            return false;
    }
    s->replanned = true;
    return true;
}

bool past_section(const session *s, int64_t at)
{
    return s->practice.section && s->song.loop.end >= 0 && at >= s->song.loop.end && !loops_again(s);
}

}  // namespace smf

int smf_render_format(const char *path)
{
    if (!path)
        return SMF_RENDER_UNKNOWN;
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    if (!dot || (slash && slash > dot))
        return SMF_RENDER_UNKNOWN;
    std::string extension;
    for (const char *c = dot + 1; *c; ++c)
        extension += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    const struct {
        const char *extension;
        int format;
    } known[] = {{"wav", SMF_RENDER_WAV}, {"flac", SMF_RENDER_FLAC}, {"ogg", SMF_RENDER_VORBIS}, {"opus", SMF_RENDER_OPUS}};
    for (const auto &k : known)
        if (extension == k.extension)
            return smf::render_format_built(k.format) ? k.format : SMF_RENDER_UNKNOWN;
    return SMF_RENDER_UNKNOWN;
}

void smf_section_init(smf_section *section)
{
    if (!section)
        return;
    section->a = 0.0;
    section->b = 0.0;
    section->passes = 1;
    section->count_in = 0;
    section->tempo_step = 0.0;
    section->tempo_max = 4.0;
}

void smf_practice_init(smf_practice *practice)
{
    if (!practice)
        return;
    practice->transpose = 0;
    practice->channel_mask = 0xFFFF;
    smf_section_init(&practice->section);
    practice->volume = 100;
    practice->gain = -1.0;
    practice->render_path = nullptr;
}
