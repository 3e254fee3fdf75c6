// The playback loop: each event's due time from the song's exact time, a sleep until shortly
// before it, clock polling for the rest, the position display, and delivery; pauses, seeks,
// tempo changes and loops taken up between and during the waits.
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "console.h"
#include "control.h"
#include "play_song.h"
#include "playback.h"
#include "smf_player.h"
#include "stop.h"

using smf::playback;
using smf::say;
using smf::format_position;
using smf::delivery_outcome;
using smf::DELIVERY_NEXT;
using smf::DELIVERY_END_OF_TRACK;
using smf::DELIVERY_ABORT;
using smf::division;
using smf::units_per_ms;
using smf::units_per_second;
using smf::timeline;
using smf::due_of;
using smf::to_clock;

namespace {

constexpr double longest_sleep_ms = 1 << 30;
constexpr int64_t progress_step = units_per_ms * 100;  // song time between progress calls
constexpr uint32_t paused_sleep_ms = 1000;             // a paused playback wakes for requests

// Song times far beyond any real song (centuries) stay at the largest value instead of wrapping.
int64_t add_saturating(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// a x b / c for b and c up to a few million, without the product overflowing.
int64_t scale_by(int64_t a, int64_t b, int64_t c)
{
    int64_t high;
    if (__builtin_mul_overflow(a / c, b, &high))
        return a < 0 ? INT64_MIN / 4 : INT64_MAX / 4;
    return add_saturating(high, a % c * b / c);
}

// Song positions after the events due in the same millisecond: printing takes longer than a
// send (10 to 60 us on a terminal), and a chord's notes belong together. The screen ends up
// showing what it showed when each message was followed by its display; only the displays that
// the next one overwrote at once are left out.
struct pending_display {
    bool due = false;
    double position = 0.0;
};

// Where the loop stands. Due times are derived from the exact song time along the timeline,
// never from the sum of truncated gaps: fractional gaps then cannot drift.
struct run {
    timeline line;
    uint32_t due_ms;            // clock value at which the current (or last) event is due
    const smf_event *head;
    const smf_event *event;     // the next event to take up
    int64_t units = 0;          // song time of the event before it
    int64_t target = 0;         // events before it are passed over: a start, a seek, a loop
    bool prev_passed = false;   // the event before was passed over: the next waits from target
    bool pinned = false;        // passing over to a loop's start: the timeline stays where the
                                // loop's end put it, so that the loop goes on without a gap
    bool replanned = false;     // the timeline moved: the next wait is measured on the clock
    int passes = 1;             // how many times the song (or its loop) plays; 0: until stopped
    int pass = 1;
    smf::loop_marks loop;
    int64_t end = 0;            // where the song ends: no seek goes past it
    pending_display display;
    void (*progress)(void *, double) = nullptr;
    void *progress_context = nullptr;
    int64_t next_mark = 0;      // song time of the next progress call
    int64_t called_at = -1;     // song time of the last one
};

void show_position(const playback *state, double position)
{
    if (state->hide_position)
        return;
    char text[64];
    say(state, SMF_REPORT_POSITION, "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b%s", format_position(text, sizeof text, position));
}

bool not_yet(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) < 0;  // wrap-safe: the clock wraps at 2^32
}

void call_progress(run &r, int64_t at)
{
    r.called_at = at;
    r.next_mark = (at / progress_step + 1) * progress_step;
    r.progress(r.progress_context, static_cast<double>(at) / units_per_second);
}

void show_pending(const playback *state, run &r)
{
    if (r.display.due)
        show_position(state, r.display.position);
    r.display.due = false;
    if (r.progress && r.units >= r.next_mark && r.units >= r.target)
        call_progress(r, r.units);
}

bool asked(const playback *state)
{
    return state->control && state->control->asked.load(std::memory_order_acquire) != 0;
}

void show_view(const playback *state, const run &r, int64_t floor, int64_t ceiling)
{
    if (!state->control)
        return;
    smf::position_view view;
    view.timing = state->control->view.timing;
    view.line = r.line;
    view.floor = floor;
    view.ceiling = ceiling > floor ? ceiling : floor;
    smf::show_view(state->control, view);
}

// The start position in song time units; a start at or before the song's beginning (or not a
// number) is 0, one beyond any real song is held where the sums below cannot overflow.
int64_t start_units(double start)
{
    double units = start * (units_per_ms * 1000);
    if (!(units > 0))
        return 0;
    return units < static_cast<double>(INT64_MAX / 4) ? static_cast<int64_t>(std::llround(units)) : INT64_MAX / 4;
}

enum wait_result {
    WAIT_DUE,
    WAIT_STOPPED,
    WAIT_ASKED,  // another thread asked for something: the caller takes it up, then waits again
};

// Sleeps most of the gap, then polls the clock until the event is due. The lateness of the
// previous event (1 to 999 ms) is taken out of the sleep; a larger one, after a stall, is not.
// A playback with controls or progress calls measures its sleep from the clock reading from
// (taken before the display), sleeps in pieces up to the progress calls, and wakes when asked.
wait_result wait_until_due(playback *state, run &r, uint32_t from, uint32_t due, double gap_ms,
                           uint32_t late_ms, int64_t due_units)
{
    if (late_ms >= 1 && late_ms < 1000)
        gap_ms -= late_ms;
    if (gap_ms > 2.0 && !state->control && !r.progress) {
        // A gap of weeks is slept in pieces: each fits Sleep's argument, and the poll below then
        // starts close enough to the due time for the wrap-safe comparison to hold.
        double left = gap_ms - 2.0;
        do {
            double piece = left < longest_sleep_ms ? left : longest_sleep_ms;
            state->clock->sleep_ms(static_cast<uint32_t>(piece), state->stop);
            left -= piece;
            if (stop_requested(state))
                return WAIT_STOPPED;
        } while (left >= 1.0);
    } else if (gap_ms > 2.0) {
        const double left = gap_ms - 2.0;
        smf::wakeup *wake = state->control ? &state->control->wake : nullptr;
        for (;;) {
            uint32_t now = state->clock->now_ms();
            double remaining = left - static_cast<int32_t>(now - from);
            if (remaining < 1.0)
                break;
            if (r.progress && r.next_mark < due_units && !not_yet(now, due_of(r.line, r.next_mark))) {
                call_progress(r, r.next_mark);
                if (asked(state))
                    return WAIT_ASKED;
                continue;
            }
            double piece = remaining < longest_sleep_ms ? remaining : longest_sleep_ms;
            if (r.progress && r.next_mark < due_units) {
                double until_mark = static_cast<int32_t>(due_of(r.line, r.next_mark) - now);
                piece = until_mark < piece ? (until_mark > 1 ? until_mark : 1) : piece;
            }
            state->clock->sleep_or_wake(static_cast<uint32_t>(piece), state->stop, wake);
            if (stop_requested(state))
                return WAIT_STOPPED;
            if (asked(state))
                return WAIT_ASKED;
        }
    }
    while (not_yet(state->clock->now_ms(), due)) {
        if (stop_requested(state))
            return WAIT_STOPPED;
        if (asked(state))
            return WAIT_ASKED;
    }
    return stop_requested(state) ? WAIT_STOPPED : WAIT_DUE;
}

// Playback goes on from target (song time): from the list's head when that lies behind the
// events taken so far, else from the next event. The events before target are passed over as
// before a start position, and the first one after it is waited for from target.
void move_to(playback *state, run &r, int64_t target, bool from_head)
{
    if (from_head || target < r.units) {
        r.event = r.head;
        r.units = 0;
        state->tempo = 500000;
        state->position = 0.0;
    }
    r.target = target;
    state->start = static_cast<double>(target) / units_per_second;
    r.prev_passed = r.units < target;
    r.replanned = true;
    r.display.due = true;
    r.display.position = state->start;
    if (r.progress)
        call_progress(r, target);
}

bool loops_again(const run &r)
{
    return r.passes == 0 || r.pass < r.passes;
}

// A marked loop's end, reached while the loop repeats.
bool at_loop_end(const run &r, int64_t units)
{
    return r.loop.end >= 0 && units >= r.loop.end && loops_again(r);
}

// At the end of the song or of its marked loop (end, song time): the next pass, if any. When the
// end was played (exact) the loop's start comes exactly when the end was due; after a seek past
// it, from now.
bool next_pass(playback *state, run &r, int64_t end, bool exact)
{
    if (!loops_again(r) || end <= r.loop.start)
        return false;
    ++r.pass;
    smf::silence(state, false);
    if (exact) {
        int64_t since = end > r.line.anchor_song ? end - r.line.anchor_song : 0;
        int64_t clock_units = add_saturating(r.line.anchor_rem, to_clock(since, r.line.scale));
        r.line.anchor_ms += static_cast<uint32_t>(static_cast<uint64_t>(clock_units / units_per_ms));
        r.line.anchor_rem = clock_units % units_per_ms;
    } else {
        r.line.anchor_ms = state->clock->now_ms();
        r.line.anchor_rem = 0;
    }
    r.line.anchor_song = r.loop.start;
    r.pinned = exact;
    move_to(state, r, r.loop.start, true);
    return true;
}

// A seek's target in song time, no further than the song's end.
int64_t seek_units(const run &r, double seconds)
{
    int64_t target = start_units(seconds);
    return target < r.end ? target : r.end;
}

void seek(playback *state, run &r, double seconds, uint32_t now)
{
    int64_t target = seek_units(r, seconds);
    // Forwards the state is sent from where the song is, so the pedals the song holds go down
    // again once the sustained notes are released; backwards it is sent from the song's start.
    bool forwards = target >= r.units;
    smf::silence(state, forwards);
    if (forwards)
        smf::restore_pedals(state);
    r.line.anchor_ms = now;
    r.line.anchor_rem = 0;
    r.line.anchor_song = target;
    r.pinned = false;
    r.due_ms = now;
    move_to(state, r, target, false);
    show_view(state, r, target, target);
}

enum control_outcome {
    CONTROL_GO_ON,    // the timeline may have changed: due times are worked out again
    CONTROL_MOVED,    // a seek: the event taken up is dropped
    CONTROL_STOPPED,
};

// Takes up what other threads asked for: a tempo scale from now on, a pause (waited out here),
// a seek. ceiling: the song time of the event being waited for, which the position does not pass.
control_outcome take_controls(playback *state, run &r, int64_t ceiling)
{
    smf_player *player = state->control;
    if (!player || player->asked.exchange(0, std::memory_order_acq_rel) == 0)
        return CONTROL_GO_ON;
    smf::wanted want = smf::take_wanted(player);
    uint32_t now = state->clock->now_ms();
    r.replanned = true;
    if (want.scale != r.line.scale)
        smf::rescale(r.line, now, want.scale);
    if (want.pause) {
        smf::silence(state, true);
        int64_t at = smf::song_at(r.line, now);
        int64_t floor = r.units > r.target ? r.units : r.target;
        at = at < floor ? floor : at > ceiling ? ceiling : at;
        show_view(state, r, at, at);
        for (;;) {
            if (stop_requested(state))
                return CONTROL_STOPPED;
            if (player->asked.exchange(0, std::memory_order_acq_rel) != 0) {
                smf::wanted more = smf::take_wanted(player);
                if (more.seek) {
                    want.seek = true;
                    want.seek_to = more.seek_to;
                    int64_t target = seek_units(r, more.seek_to);
                    show_view(state, r, target, target);
                }
                want.scale = more.scale;
                if (!more.pause)
                    break;
            }
            state->clock->sleep_or_wake(paused_sleep_ms, state->stop, &player->wake);
        }
        // The timeline moves on by the pause: what was left of the gap is left still.
        uint32_t resumed = state->clock->now_ms();
        r.line.anchor_ms += resumed - now;
        r.due_ms += resumed - now;
        now = resumed;
        if (want.scale != r.line.scale)
            smf::rescale(r.line, now, want.scale);
        if (!want.seek)
            smf::restore_pedals(state);
    }
    if (want.seek) {
        seek(state, r, want.seek_to, now);
        return CONTROL_MOVED;
    }
    int64_t floor = r.units > r.target ? r.units : r.target;
    show_view(state, r, floor, floor);
    return CONTROL_GO_ON;
}

delivery_outcome stopped(playback *state, run &r)
{
    show_pending(state, r);
    state->ending = SMF_PLAY_STOPPED;
    return DELIVERY_ABORT;
}

// The first pass starts at the start position: the timeline's anchor is the clock value at
// which the song reaches it, and the events before it are passed over at once.
delivery_outcome play_list(playback *state, run &r)
{
    for (;;) {
        if (asked(state) && take_controls(state, r, r.units > r.target ? r.units : r.target) == CONTROL_STOPPED)
            return stopped(state, r);
        if (stop_requested(state))
            return stopped(state, r);
        const smf_event *event = r.event;
        if (!event) {
            if (next_pass(state, r, r.units, !r.prev_passed))
                continue;
            break;
        }
        // A song's deltas are never negative (the writer records none); a list built otherwise is
        // played as if such an event came at once, so that time never runs backwards.
        int64_t delta = event->delta > 0 ? event->delta : 0;
        int64_t units = delta * state->tempo;
        uint32_t now = state->clock->now_ms();
        uint32_t late_ms = now - r.due_ms;
        bool shown = state->start <= state->position;  // the display shows the previous event's time
        double shown_position = state->position;
        int64_t event_units = add_saturating(r.units, units);
        double position = static_cast<double>(event_units) / units_per_second;
        bool played = state->start <= position;
        bool loop_end = at_loop_end(r, event_units);
        if (played) {
            // Due at its time after the target. The first one after passed-over events waits
            // only for the part of its gap that lies after the target.
            int64_t due_units = loop_end ? r.loop.end : event_units;
            int64_t gap_units = r.prev_passed ? due_units - r.target : (loop_end ? due_units - r.units : units);
            uint32_t due = due_of(r.line, due_units);
            double gap_ms = static_cast<double>(to_clock(gap_units > 0 ? gap_units : 0, r.line.scale)) / 1000.0 / division;
            if (r.replanned) {
                int32_t ahead = static_cast<int32_t>(due - now);
                gap_ms = ahead > 0 ? ahead : 0;
                late_ms = 0;
            }
            if (not_yet(now, due))
                show_pending(state, r);
            show_view(state, r, r.units > r.target ? r.units : r.target, due_units);
            bool moved = false;
            for (;;) {
                wait_result waited = wait_until_due(state, r, now, due, gap_ms, late_ms, due_units);
                if (waited == WAIT_DUE)
                    break;
                if (waited == WAIT_STOPPED)
                    return stopped(state, r);
                control_outcome taken = take_controls(state, r, due_units);
                if (taken == CONTROL_STOPPED)
                    return stopped(state, r);
                if (taken == CONTROL_MOVED) {
                    moved = true;
                    break;
                }
                now = state->clock->now_ms();
                due = due_of(r.line, due_units);
                int32_t ahead = static_cast<int32_t>(due - now);
                gap_ms = ahead > 0 ? ahead : 0;
                late_ms = 0;
                show_view(state, r, r.units > r.target ? r.units : r.target, due_units);
            }
            if (moved)
                continue;
            r.replanned = false;
            r.pinned = false;
            r.due_ms = due;
        } else {
            // Passed over at once: the song from here on is timed from now, so the gaps after
            // the target keep their lengths however long the passed-over messages took to send.
            if (!r.pinned) {
                r.line.anchor_ms = now;
                r.line.anchor_rem = 0;
                r.line.anchor_song = r.target;
            }
            r.due_ms = now;
        }
        if (loop_end) {
            next_pass(state, r, r.loop.end, played);
            continue;
        }
        state->due_ms = r.due_ms;
        r.event = event->next;
        r.units = event_units;
        state->position = position;
        r.prev_passed = !played && event_units < r.target;
        delivery_outcome outcome = deliver_event(state, event);
        // The display follows the message it belongs to rather than going before it: printing
        // takes longer than the send, and the message is the one that is due.
        if (shown && outcome != DELIVERY_ABORT) {
            r.display.due = true;
            r.display.position = shown_position;
        }
        if (outcome == DELIVERY_END_OF_TRACK && next_pass(state, r, event_units, played))
            continue;
        if (outcome != DELIVERY_NEXT) {
            if (outcome == DELIVERY_END_OF_TRACK)
                show_pending(state, r);
            return outcome;
        }
    }
    show_pending(state, r);
    return DELIVERY_END_OF_TRACK;
}

std::unique_ptr<smf::device> open_registered(const smf::open_request &request, smf::open_failure *failure, void *)
{
    return smf::open_device(request, failure);
}

}  // namespace

char *smf::format_position(char *out, unsigned size, double position)
{
    if (position < 0.0)
        position = 0.0;  // no song time comes before its start
    long long seconds = static_cast<long long>(std::floor(position)) % 60;
    long long minutes = static_cast<long long>(std::floor(position / 60.0)) % 60;
    long long hours = static_cast<long long>(std::floor(position / 60.0 / 60.0));
    std::snprintf(out, size, "%lld:%02lld:%02lld", hours, minutes, seconds);
    return out;
}

namespace smf {

int64_t to_clock(int64_t song, int32_t scale)
{
    return scale == scale_one ? song : scale_by(song, scale_one, scale);
}

int64_t to_song(int64_t clock_units, int32_t scale)
{
    return scale == scale_one ? clock_units : scale_by(clock_units, scale, scale_one);
}

uint32_t due_of(const timeline &line, int64_t song)
{
    int64_t since = song > line.anchor_song ? song - line.anchor_song : 0;
    int64_t clock_units = add_saturating(line.anchor_rem, to_clock(since, line.scale));
    return line.anchor_ms + static_cast<uint32_t>(static_cast<uint64_t>(clock_units / units_per_ms));
}

int64_t song_at(const timeline &line, uint32_t now)
{
    int64_t clock_units = int64_t{static_cast<int32_t>(now - line.anchor_ms)} * units_per_ms - line.anchor_rem;
    return add_saturating(line.anchor_song, to_song(clock_units, line.scale));
}

void rescale(timeline &line, uint32_t now, int32_t scale)
{
    line.anchor_song = song_at(line, now);
    line.anchor_ms = now;
    line.anchor_rem = 0;
    line.scale = scale;
}

namespace {

int play(const smf_writer *writer, smf_playback *request, const player_setup &setup, smf_player *control)
{
    if (!writer || !request)
        return SMF_PLAY_NO_SONG;
    playback state{};
    state.quiet = request->quiet != 0;
    state.hide_position = request->hide_position != 0;
    state.flush = output_is_terminal();
    state.stop = &request->stop;
    state.clock = setup.timing;
    state.control = control;
    state.text = request->text;
    state.text_context = request->text_context;
    state.report = request->report;
    state.report_context = request->report_context;
    request->open_failure = SMF_DEVICE_OPENED;
    request->device_detail[0] = '\0';

    setup.timing->playback_begins();
    say(&state, SMF_REPORT_NOTICE, "再生を開始します\n");
    open_request wanted;
    wanted.id = request->device_id;
    wanted.playback_clock = setup.timing;
    wanted.wav_path = request->wav_path;
    wanted.wav_append = request->wav_append != 0;
    wanted.soundfont = request->soundfont;
    wanted.wav_limit = request->wav_limit > 0.0 ? request->wav_limit : 24.0 * 60 * 60;
    open_failure failure;
    std::unique_ptr<device> opened;
    try {
        opened = setup.open(wanted, &failure, setup.context);
    } catch (const std::bad_alloc &) {
        failure.why = OPEN_NO_MEMORY;
    }
    if (!opened) {
        say(&state, SMF_REPORT_ERROR, "デバイスのオープンに失敗しました\n");
        request->open_failure = failure.why != OPEN_OK ? failure.why : OPEN_FAILED;
        std::snprintf(request->device_detail, sizeof request->device_detail, "%s", failure.detail.c_str());
        setup.timing->playback_ends();
        return SMF_PLAY_NO_DEVICE;
    }
    state.device = opened.get();
    // A rendering faster than real time is its own clock.
    if (clock *own = opened->own_clock())
        state.clock = own;
    // Real-time scheduling only while playing: the device's own threads, started when it opened,
    // keep theirs.
    state.clock->realtime_begins();
    run r;
    r.head = writer->head;
    r.event = writer->head;
    r.passes = request->loops > 0 ? request->loops : 0;
    r.loop = find_loop_marks(writer->head);
    r.end = song_end(writer->head, nullptr);
    r.progress = request->progress;
    r.progress_context = request->progress_context;
    if (control) {
        std::lock_guard<std::mutex> hold(control->lock);
        r.line.scale = control->scale;
        // Other threads read the system's clock for the position; a rendering's is its own.
        control->view.timing = state.clock == setup.timing ? setup.timing : nullptr;
    } else {
        r.line.scale = scale_of(request->tempo);
    }
    // The song's start is the clock's reading right before the reset, as it always was.
    r.line.anchor_ms = state.clock->now_ms();
    r.due_ms = r.line.anchor_ms;
    state.device->reset();
    state.tempo = 500000;
    // A start that is not a number, or before the song, is its beginning.
    state.start = request->start > 0.0 ? request->start : 0.0;
    state.position = 0.0;
    r.target = start_units(state.start);
    r.line.anchor_song = r.target;
    r.prev_passed = r.target > 0;
    r.next_mark = (r.target + progress_step - 1) / progress_step * progress_step;

    const bool to_the_end = play_list(&state, r) == DELIVERY_END_OF_TRACK;
    show_view(&state, r, r.units, r.units);
    // At the end of the song the last notes ring out; a stop or an error silences at once.
    if (to_the_end) {
        show_position(&state, state.position);
        if (r.progress && r.called_at != r.units)
            call_progress(r, r.units);
        state.device->release_notes();
    } else {
        state.device->reset();
    }
    state.clock->realtime_ends();
    if (!to_the_end && state.ending != SMF_PLAY_STOPPED) {
        const std::string why = opened->failure_detail();
        std::snprintf(request->device_detail, sizeof request->device_detail, "%s", why.c_str());
    }
    opened.reset();  // closes the device
    delete[] state.sysex_buffer;  // only set when the device never gave a message back
    if (to_the_end)
        say(&state, SMF_REPORT_NOTICE, "\n再生を終了します\n");
    setup.timing->playback_ends();
    return to_the_end ? SMF_PLAY_END_OF_TRACK : state.ending;
}

}  // namespace

int play_song(const smf_writer *writer, smf_playback *request, const player_setup &setup, smf_player *control)
{
    int ending = play(writer, request, setup, control);
    if (control)
        mark_ended(control, ending);
    return ending;
}

player_setup system_setup()
{
    return {&system_clock(), open_registered, nullptr};
}

}  // namespace smf

int smf_play_with(const smf_writer *writer, smf_playback *request)
{
    return smf::play_song(writer, request, smf::system_setup());
}

void smf_play(const smf_writer *writer, double start, unsigned device_id)
{
    if (!writer)
        return;
    smf_playback request;
    smf_playback_init(&request);
    request.start = start;
    request.device_id = device_id;
    smf_play_with(writer, &request);
}

void smf_playback_init(smf_playback *playback)
{
    if (!playback)
        return;
    playback->start = 0.0;
    playback->device_id = 0;
    playback->quiet = 0;
    playback->stop = 0;
    playback->wav_path = nullptr;
    playback->wav_append = 0;
    playback->soundfont = nullptr;
    playback->wav_limit = 0.0;
    playback->open_failure = SMF_DEVICE_OPENED;
    playback->device_detail[0] = '\0';
    playback->tempo = 1.0;
    playback->loops = 1;
    playback->progress = nullptr;
    playback->progress_context = nullptr;
    playback->text = nullptr;
    playback->text_context = nullptr;
    playback->hide_position = 0;
    playback->report = nullptr;
    playback->report_context = nullptr;
    for (void *&room : playback->reserved)
        room = nullptr;
}

void smf_playback_stop(smf_playback *playback)
{
    if (!playback)
        return;
    __atomic_store_n(&playback->stop, 1, __ATOMIC_RELEASE);
}
