// The playback loop: each event's due time from the song's exact time, a sleep until shortly
// before it, clock polling for the rest, the position display, and delivery.
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "console.h"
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

namespace {

constexpr int64_t division = 480;
// delta x tempo is in microsecond-ticks; this many of them make one millisecond.
constexpr int64_t units_per_ms = division * 1000;
constexpr double longest_sleep_ms = 1 << 30;

// Song times far beyond any real song (centuries) stay at the largest value instead of wrapping.
int64_t add_saturating(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Due times are derived from the exact song time since an anchor on the clock, never from the
// sum of truncated gaps: fractional gaps then cannot drift.
struct schedule {
    uint32_t anchor_ms; // clock value at which the song time song_units began
    int64_t song_units; // song time since the anchor, delta x tempo summed
    uint32_t due_ms;    // clock value at which the current event is due
};

void show_position(const playback *state, double position)
{
    char text[64];
    say(state, "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b%s", format_position(text, sizeof text, position));
}

bool not_yet(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) < 0;  // wrap-safe: the clock wraps at 2^32
}

// Sleeps most of the gap, then polls the clock until the event is due. The lateness of the
// previous event (1 to 999 ms) is taken out of the sleep; a larger one, after a stall, is not.
// False when a stop was requested meanwhile.
bool wait_until_due(const playback *state, const schedule &s, double gap_ms, uint32_t late_ms)
{
    if (late_ms >= 1 && late_ms < 1000)
        gap_ms -= late_ms;
    // A gap of weeks is slept in pieces: each fits Sleep's argument, and the poll below then
    // starts close enough to the due time for the wrap-safe comparison to hold.
    if (gap_ms > 2.0) {
        double left = gap_ms - 2.0;
        do {
            double piece = left < longest_sleep_ms ? left : longest_sleep_ms;
            state->clock->sleep_ms(static_cast<uint32_t>(piece), state->stop);
            left -= piece;
            if (stop_requested(state))
                return false;
        } while (left >= 1.0);
    }
    while (not_yet(state->clock->now_ms(), s.due_ms)) {
        if (stop_requested(state))
            return false;
    }
    return !stop_requested(state);
}

// The position display after a message waits until the messages due in the same millisecond
// have gone too: printing takes longer than a send (10 to 60 us on a terminal), and a chord's
// notes belong together. The screen ends up showing what it showed when each message was
// followed by its display; only the displays that the next one overwrote at once are left out.
struct pending_display {
    bool due = false;
    double position = 0.0;
};

void show_pending(const playback *state, pending_display &display)
{
    if (display.due)
        show_position(state, display.position);
    display.due = false;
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

// The anchor is the clock value at which the song reaches the start position: song_units is
// the song time since then, negative while the events before the start are passed over.
delivery_outcome play_list(playback *state, const smf_event *event, schedule &s)
{
    const int64_t start = start_units(state->start);
    int64_t position_units = 0;  // the song's exact time, for the position
    s.song_units = -start;
    pending_display display;
    for (; event; event = event->next) {
        if (stop_requested(state)) {
            show_pending(state, display);
            state->ending = SMF_PLAY_STOPPED;
            return DELIVERY_ABORT;
        }
        // A song's deltas are never negative (the writer records none); a list built otherwise is
        // played as if such an event came at once, so that time never runs backwards.
        int64_t delta = event->delta > 0 ? event->delta : 0;
        int64_t units = delta * state->tempo;
        uint32_t now = state->clock->now_ms();
        uint32_t late_ms = now - s.due_ms;
        bool shown = state->start <= state->position;  // the display shows the previous event's time
        double shown_position = state->position;
        position_units = add_saturating(position_units, units);
        state->position = static_cast<double>(position_units) / (units_per_ms * 1000);
        int64_t since_start = add_saturating(s.song_units, units);
        if (state->start <= state->position) {
            // Played: due at its time after the start. The first one after passed-over events
            // waits only for the part of its gap that lies after the start.
            int64_t gap_units = s.song_units < 0 ? since_start : units;
            s.song_units = since_start > 0 ? since_start : 0;
            s.due_ms = s.anchor_ms + static_cast<uint32_t>(static_cast<uint64_t>(s.song_units / units_per_ms));
            double gap_ms = static_cast<double>(gap_units > 0 ? gap_units : 0) / 1000.0 / division;
            if (not_yet(now, s.due_ms))
                show_pending(state, display);
            if (!wait_until_due(state, s, gap_ms, late_ms)) {
                show_pending(state, display);
                state->ending = SMF_PLAY_STOPPED;
                return DELIVERY_ABORT;
            }
        } else {
            // Passed over at once: the song from here on is timed from now, so the gaps after
            // the start keep their lengths however long the passed-over messages took to send.
            s.anchor_ms = now;
            s.song_units = since_start;
            s.due_ms = now;
        }
        state->due_ms = s.due_ms;
        delivery_outcome outcome = deliver_event(state, event);
        // The display follows the message it belongs to rather than going before it: printing
        // takes longer than the send, and the message is the one that is due.
        if (shown && outcome != DELIVERY_ABORT) {
            display.due = true;
            display.position = shown_position;
        }
        if (outcome != DELIVERY_NEXT) {
            if (outcome == DELIVERY_END_OF_TRACK)
                show_pending(state, display);
            return outcome;
        }
    }
    show_pending(state, display);
    return DELIVERY_END_OF_TRACK;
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

int play_song(const smf_writer *writer, smf_playback *request, const player_setup &setup)
{
    if (!writer || !request)
        return SMF_PLAY_NO_SONG;
    playback state{};
    state.quiet = request->quiet != 0;
    state.flush = output_is_terminal();
    state.stop = &request->stop;
    state.clock = setup.timing;
    request->open_failure = SMF_DEVICE_OPENED;
    request->device_detail[0] = '\0';

    setup.timing->playback_begins();
    say(&state, "再生を開始します\n");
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
        say(&state, "デバイスのオープンに失敗しました\n");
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
    schedule s;
    s.anchor_ms = state.clock->now_ms();
    s.song_units = 0;
    s.due_ms = s.anchor_ms;
    state.device->reset();
    state.tempo = 500000;
    // A start that is not a number, or before the song, is its beginning.
    state.start = request->start > 0.0 ? request->start : 0.0;
    state.position = 0.0;

    const bool to_the_end = play_list(&state, writer->head, s) == DELIVERY_END_OF_TRACK;
    // At the end of the song the last notes ring out; a stop or an error silences at once.
    if (to_the_end) {
        show_position(&state, state.position);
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
        say(&state, "\n再生を終了します\n");
    setup.timing->playback_ends();
    return to_the_end ? SMF_PLAY_END_OF_TRACK : state.ending;
}

}  // namespace smf

namespace {

std::unique_ptr<smf::device> open_registered(const smf::open_request &request, smf::open_failure *failure, void *)
{
    return smf::open_device(request, failure);
}

}  // namespace

int smf_play_with(const smf_writer *writer, smf_playback *request)
{
    return smf::play_song(writer, request, {&smf::system_clock(), open_registered, nullptr});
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
}

void smf_playback_stop(smf_playback *playback)
{
    if (!playback)
        return;
    __atomic_store_n(&playback->stop, 1, __ATOMIC_RELEASE);
}

