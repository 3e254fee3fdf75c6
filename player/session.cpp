// A session: one playback from opening the device to closing it. The moves (a start position, a
// seek, a loop's restart) all place the session at a point of the timeline and chase the song's
// state there; the loop then takes up one event after the other, waiting for each on the clock.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "chase.h"
#include "console.h"
#include "control.h"
#include "play_song.h"
#include "session.h"
#include "smf_player.h"

namespace smf {

bool loops_again(const session *s)
{
    return !s->song.loop.empty && (s->passes == 0 || s->pass < s->passes);
}

namespace {

// A marked loop's end, reached while the loop repeats.
bool at_loop_end(const session *s, int64_t units)
{
    return s->song.loop.end >= 0 && units >= s->song.loop.end && loops_again(s);
}

struct chase_count {
    session *s;
    unsigned sent;
};

void send_chased(void *context, const uint8_t *bytes, uint32_t length)
{
    chase_count *c = static_cast<chase_count *>(context);
    if (c->s->ending != SMF_PLAY_END_OF_TRACK)
        return;  // the device went away: nothing more is sent
    send_channel(c->s, bytes, length, c->s->timing->now_ms());
    ++c->sent;
}

// Brings the device to the song's state before event index: what it was sent and the song does
// not set goes back to its default, then the song's system exclusive messages in order, then the
// last value of each controller, parameter, program and bend. Returns how many messages it sent.
unsigned chase(session *s, size_t index, int64_t at, delivery_outcome *outcome)
{
    *outcome = DELIVERY_NEXT;
    std::unique_ptr<song_point> point(new (std::nothrow) song_point);
    if (!point)
        return 0;  // the song plays on without it rather than not at all
    try {
        chase_song_point(s->song, index, at, point.get());
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // What was sent is read from a copy: the chase's own messages change it as they go.
    std::unique_ptr<receiver_state> before(new (std::nothrow) receiver_state);
    if (!before)
        return 0;
    *before = s->sent;
    chase_count count{s, 0};
    uint16_t moved_selection = stale_selection(*before, *point);
    chase_stale(*before, *point, send_chased, &count);
    for (const smf_event *event : point->sysex) {
        if (s->ending != SMF_PLAY_END_OF_TRACK)
            break;
        s->due_ms = s->timing->now_ms();
        if (deliver_event(s, event) == DELIVERY_ABORT) {
            *outcome = DELIVERY_ABORT;
            return count.sent;
        }
        ++count.sent;
    }
    chase_song(point->state, moved_selection, send_chased, &count);
    if (s->ending != SMF_PLAY_END_OF_TRACK)
        *outcome = DELIVERY_ABORT;
    return count.sent;
}

// Places the session at song time target: the next event is the first at or after it, and it
// waits from target. The chase sets the device's state; the song from here on is timed from the
// end of the chase, so the gaps after target keep their lengths however long it took to send.
delivery_outcome place(session *s, int64_t target)
{
    size_t index = timeline_find(s->song, target);
    s->next = index;
    s->units = index > 0 ? s->song.events[index - 1].at : 0;
    s->target = target;
    s->from_target = s->units < target;
    delivery_outcome outcome;
    unsigned sent = chase(s, index, target, &outcome);
    uint32_t now = s->timing->now_ms();
    if (!s->pinned && (sent > 0 || index > 0))
        anchor_at(s->line, now, target);
    s->due_ms = now;
    return outcome;
}

// A move the listener sees: the position shows the new point at once.
delivery_outcome move_to(session *s, int64_t target)
{
    s->replanned = true;
    delivery_outcome outcome = place(s, target);
    s->display.due = true;
    s->display.at = target;
    if (s->progress)
        call_progress(s, target);
    return outcome;
}

enum pass_outcome { PASS_NONE, PASS_NEXT, PASS_ABORT };

// At the end of the song or of its marked loop (end, song time): the next pass, if any. When the
// end was played (exact) the loop's start comes exactly when the end was due, a pass of next to
// no length taking a millisecond; after a seek past the end, from now.
pass_outcome next_pass(session *s, int64_t end, bool exact)
{
    const int64_t start = s->song.loop.start;
    if (!loops_again(s) || end <= start)
        return PASS_NONE;
    ++s->pass;
    silence(s, false);
    if (exact) {
        int64_t since = end > s->line.anchor_song ? end - s->line.anchor_song : 0;
        int64_t clock_units = add_saturating(s->line.anchor_rem, to_clock(since, s->line.scale));
        int64_t pass_units = to_clock(end - start, s->line.scale);
        s->short_pass = pass_units < units_per_ms;
        if (s->short_pass)
            clock_units += units_per_ms - pass_units;
        s->line.anchor_ms += static_cast<uint32_t>(static_cast<uint64_t>(clock_units / units_per_ms));
        s->line.anchor_rem = clock_units % units_per_ms;
    } else {
        anchor_at(s->line, s->timing->now_ms(), start);
    }
    s->line.anchor_song = start;
    s->pinned = exact;
    pass_tempo(s);
    if (move_to(s, start) == DELIVERY_ABORT || !count_in(s))
        return PASS_ABORT;
    return PASS_NEXT;
}

delivery_outcome stopped(session *s)
{
    show_pending(s);
    if (s->ending == SMF_PLAY_END_OF_TRACK)
        s->ending = SMF_PLAY_STOPPED;
    return DELIVERY_ABORT;
}

int64_t floor_of(const session *s)
{
    return s->units > s->target ? s->units : s->target;
}

// The events one after the other, each waited for on the clock, from where the start placed the
// session.
delivery_outcome play_events(session *s)
{
    for (;;) {
        if (asked(s) && take_controls(s, floor_of(s)) == CONTROL_STOPPED)
            return stopped(s);
        if (stop_requested(s))
            return stopped(s);
        if (s->next >= s->song.events.size()) {
            pass_outcome passed = next_pass(s, s->units, !s->from_target);
            if (passed == PASS_ABORT)
                return stopped(s);
            if (passed == PASS_NEXT)
                continue;
            break;
        }
        const timed_event timed = s->song.events[s->next];
        uint32_t now = s->timing->now_ms();
        uint32_t late_ms = now - s->due_ms;
        // The display shows the time of the event before, once the song has reached the target.
        bool shown = s->units >= s->target;
        int64_t shown_at = s->units;
        bool loop_end = at_loop_end(s, timed.at);
        bool section_over = past_section(s, timed.at);
        // Due at its time. The first one after a move waits only for the part of its gap that lies
        // after the move's point.
        int64_t due_units = loop_end || section_over ? s->song.loop.end : timed.at;
        int64_t gap_units = due_units - (s->from_target ? s->target : s->units);
        uint32_t due = due_of(s->line, due_units);
        double gap_ms = static_cast<double>(to_clock(gap_units > 0 ? gap_units : 0, s->line.scale)) / units_per_ms;
        if (s->replanned) {
            int32_t ahead = static_cast<int32_t>(due - now);
            gap_ms = ahead > 0 ? ahead : 0;
            late_ms = 0;
        }
        if (not_yet(now, due))
            show_pending(s);
        show_view(s, floor_of(s), due_units);
        bool moved = false;
        for (;;) {
            wait_result waited = wait_until_due(s, now, due, gap_ms, late_ms, due_units);
            if (waited == WAIT_DUE)
                break;
            if (waited == WAIT_STOPPED)
                return stopped(s);
            control_outcome taken = take_controls(s, due_units);
            if (taken == CONTROL_STOPPED)
                return stopped(s);
            if (taken == CONTROL_MOVED) {
                moved = true;
                break;
            }
            now = s->timing->now_ms();
            due = due_of(s->line, due_units);
            int32_t ahead = static_cast<int32_t>(due - now);
            gap_ms = ahead > 0 ? ahead : 0;
            late_ms = 0;
            show_view(s, floor_of(s), due_units);
        }
        if (moved)
            continue;
        s->replanned = false;
        s->pinned = false;
        s->short_pass = false;
        s->due_ms = due;
        if (section_over) {  // the section's last pass ends at B
            s->units = s->song.loop.end;
            s->display.due = true;
            s->display.at = s->units;
            break;
        }
        if (loop_end) {
            if (next_pass(s, s->song.loop.end, true) == PASS_ABORT)
                return stopped(s);
            continue;
        }
        ++s->next;
        s->units = timed.at;
        s->from_target = false;
        delivery_outcome outcome = deliver_event(s, timed.event);
        // The display follows the message it belongs to rather than going before it: printing
        // takes longer than the send, and the message is the one that is due.
        if (shown && outcome != DELIVERY_ABORT) {
            s->display.due = true;
            s->display.at = shown_at;
        }
        if (outcome == DELIVERY_END_OF_TRACK) {
            pass_outcome passed = next_pass(s, timed.at, true);
            if (passed == PASS_ABORT)
                return stopped(s);
            if (passed == PASS_NEXT)
                continue;
        }
        if (outcome != DELIVERY_NEXT) {
            if (outcome == DELIVERY_END_OF_TRACK)
                show_pending(s);
            return outcome;
        }
    }
    show_pending(s);
    return DELIVERY_END_OF_TRACK;
}

std::unique_ptr<device> open_registered(const open_request &request, open_failure *failure, void *)
{
    return open_device(request, failure);
}

void fail_open(session *s, smf_playback *request, int why, const std::string &detail)
{
    say(s, SMF_REPORT_ERROR, "デバイスのオープンに失敗しました\n");
    request->open_failure = why != OPEN_OK ? why : OPEN_FAILED;
    std::snprintf(request->device_detail, sizeof request->device_detail, "%s", detail.c_str());
}

int play(session *s, const smf_writer *writer, smf_playback *request, const player_setup &setup)
{
    s->quiet = request->quiet != 0;
    s->hide_position = request->hide_position != 0;
    s->flush = output_is_terminal();
    s->stop = &request->stop;
    s->timing = setup.timing;
    s->text = request->text;
    s->text_context = request->text_context;
    s->report = request->report;
    s->report_context = request->report_context;
    s->progress = request->progress;
    s->progress_context = request->progress_context;
    s->passes = request->loops > 0 ? request->loops : 0;
    request->open_failure = SMF_DEVICE_OPENED;
    request->device_detail[0] = '\0';

    setup.timing->playback_begins();
    say(s, SMF_REPORT_NOTICE, "再生を開始します\n");
    try {
        timeline_build(&s->song, writer->head);
    } catch (const std::bad_alloc &) {
        fail_open(s, request, OPEN_NO_MEMORY, "no memory for the song's timeline");
        setup.timing->playback_ends();
        return SMF_PLAY_NO_DEVICE;
    }
    open_request wanted;
    wanted.id = request->device_id;
    wanted.playback_clock = setup.timing;
    wanted.stop = &request->stop;
    wanted.wav_path = request->wav_path;
    wanted.wav_append = request->wav_append != 0;
    wanted.soundfont = request->soundfont;
    wanted.wav_limit = request->wav_limit > 0.0 ? request->wav_limit : 24.0 * 60 * 60;
    if (s->control) {
        const smf_practice &practice = s->control->practice;  // written before the thread began
        wanted.gain = practice.gain;
        if (!(wanted.wav_path && wanted.wav_path[0]) && practice.render_path && practice.render_path[0]) {
            wanted.wav_path = practice.render_path;
            wanted.render_format = smf_render_format(practice.render_path);
            wanted.wav_append = false;
        }
    }
    open_failure failure;
    std::unique_ptr<device> opened;
    try {
        opened = setup.open(wanted, &failure, setup.context);
    } catch (const std::bad_alloc &) {
        failure.why = OPEN_NO_MEMORY;
    }
    if (!opened) {
        fail_open(s, request, failure.why, failure.detail);
        setup.timing->playback_ends();
        return SMF_PLAY_NO_DEVICE;
    }
    s->out = opened.get();
    // A rendering faster than real time is its own clock.
    if (clock *own = opened->own_clock())
        s->timing = own;
    // Real-time scheduling only while playing: the device's own threads, started when it opened,
    // keep theirs.
    s->timing->realtime_begins();
    smf_section section;
    smf_section_init(&section);
    if (s->control) {
        std::lock_guard<std::mutex> hold(s->control->lock);
        s->line.scale = s->control->scale;
        s->practice.transpose = s->control->transpose;
        s->practice.channel_mask = s->control->channel_mask;
        s->practice.volume = s->control->practice.volume;
        if (s->control->section_asked)
            section = s->control->section;
        s->control->section_asked = false;
        // Other threads read the system's clock for the position; a rendering's is its own.
        s->control->view.timing = s->timing == setup.timing ? setup.timing : nullptr;
    } else {
        s->line.scale = scale_of(request->tempo);
    }
    // The song's start is the clock's reading right before the reset, as it always was.
    int64_t target = units_of(request->start);
    bool counted = false;
    if (section.b > section.a) {
        section_begin(s, section);
        int64_t end = s->song.loop.end >= 0 ? s->song.loop.end : s->song.end;
        counted = !(target >= s->song.loop.start && target < end);
        if (counted)
            target = s->song.loop.start;
    }
    anchor_at(s->line, s->timing->now_ms(), target);
    s->due_ms = s->line.anchor_ms;
    s->out->silence();
    if (request->reset_state && !s->out->starts_fresh())
        receiver_unknown(&s->sent);
    else
        receiver_clear(&s->sent);
    s->next_mark = (target + progress_step - 1) / progress_step * progress_step;

    bool to_the_end = place(s, target) != DELIVERY_ABORT && (!counted || count_in(s)) &&
                      play_events(s) == DELIVERY_END_OF_TRACK;
    show_view(s, s->units, s->units);
    // At the end of the song the last notes ring out; a stop or an error silences at once.
    if (to_the_end) {
        show_position(s, s->units);
        if (s->progress && s->called_at != s->units)
            call_progress(s, s->units);
        s->out->release();
    } else {
        s->out->silence();
    }
    s->timing->realtime_ends();
    if (!to_the_end && s->ending != SMF_PLAY_STOPPED) {
        const std::string why = opened->failure_detail();
        std::snprintf(request->device_detail, sizeof request->device_detail, "%s", why.c_str());
    }
    opened.reset();  // closes the device
    if (to_the_end)
        say(s, SMF_REPORT_NOTICE, "\n再生を終了します\n");
    setup.timing->playback_ends();
    return to_the_end ? SMF_PLAY_END_OF_TRACK : s->ending;
}

}  // namespace

delivery_outcome seek_to(session *s, int64_t target, uint32_t now)
{
    silence(s, false);
    anchor_at(s->line, now, target);
    s->pinned = false;
    s->short_pass = false;
    s->due_ms = now;
    delivery_outcome outcome = move_to(s, target);
    show_view(s, target, target);
    return outcome;
}

int64_t seek_units(const session *s, double seconds)
{
    int64_t target = units_of(seconds);
    return target < s->song.end ? target : s->song.end;
}

int play_song(const smf_writer *writer, smf_playback *request, const player_setup &setup, smf_player *control)
{
    int ending = SMF_PLAY_NO_SONG;
    if (writer && request) {
        // A session holds a few kilobytes of state: on the heap, not the caller's stack.
        std::unique_ptr<session> s(new (std::nothrow) session);
        if (s) {
            s->control = control;
            ending = play(s.get(), writer, request, setup);
        } else {
            request->open_failure = OPEN_NO_MEMORY;
            ending = SMF_PLAY_NO_DEVICE;
        }
    }
    if (control)
        mark_ended(control, ending);
    return ending;
}

player_setup system_setup()
{
    return {&system_clock(), open_registered, nullptr};
}

}  // namespace smf
