// When: the clock map from song time to the clock's milliseconds, and the wait for what is due:
// a sleep until shortly before it, then polling the clock.
#include "control.h"
#include "session.h"

namespace smf {

namespace {

constexpr double longest_sleep_ms = 1 << 30;

// a x b / c for b and c up to a few million, without the product overflowing.
int64_t scale_by(int64_t a, int64_t b, int64_t c)
{
    int64_t high;
    if (__builtin_mul_overflow(a / c, b, &high))
        return a < 0 ? INT64_MIN / 4 : INT64_MAX / 4;
    return add_saturating(high, a % c * b / c);
}

}  // namespace

int64_t to_clock(int64_t song, int32_t scale)
{
    return scale == scale_one ? song : scale_by(song, scale_one, scale);
}

int64_t to_song(int64_t clock_units, int32_t scale)
{
    return scale == scale_one ? clock_units : scale_by(clock_units, scale, scale_one);
}

uint32_t due_of(const clock_map &line, int64_t song)
{
    int64_t since = song > line.anchor_song ? song - line.anchor_song : 0;
    int64_t clock_units = add_saturating(line.anchor_rem, to_clock(since, line.scale));
    return line.anchor_ms + static_cast<uint32_t>(static_cast<uint64_t>(clock_units / units_per_ms));
}

int64_t song_at(const clock_map &line, uint32_t now)
{
    int64_t clock_units = int64_t{static_cast<int32_t>(now - line.anchor_ms)} * units_per_ms - line.anchor_rem;
    return add_saturating(line.anchor_song, to_song(clock_units, line.scale));
}

void rescale(clock_map &line, uint32_t now, int32_t scale)
{
    anchor_at(line, now, song_at(line, now));
    line.scale = scale;
}

void anchor_at(clock_map &line, uint32_t now, int64_t at)
{
    line.anchor_ms = now;
    line.anchor_rem = 0;
    line.anchor_song = at;
}

bool stop_requested(const session *s)
{
    return s->timing->stop_requested(s->stop);
}

// The lateness of the previous event (1 to 999 ms) is taken out of the sleep; a larger one, after
// a stall, is not. A session with controls or progress calls measures its sleep from the clock
// reading from (taken before the display), sleeps in pieces up to the progress calls, and wakes
// when asked.
wait_result wait_until_due(session *s, uint32_t from, uint32_t due, double gap_ms, uint32_t late_ms, int64_t due_units)
{
    if (late_ms >= 1 && late_ms < 1000)
        gap_ms -= late_ms;
    if (s->short_pass && gap_ms >= 1.0) {
        // A loop's pass of next to no length is stretched to a millisecond, slept rather than
        // polled: a looped song of no length must not take a whole processor.
        s->timing->sleep_ms(static_cast<uint32_t>(gap_ms), s->stop);
    } else if (gap_ms > 2.0 && !s->control && !s->progress) {
        // A gap of weeks is slept in pieces: each fits Sleep's argument, and the poll below then
        // starts close enough to the due time for the wrap-safe comparison to hold.
        double left = gap_ms - 2.0;
        do {
            double piece = left < longest_sleep_ms ? left : longest_sleep_ms;
            s->timing->sleep_ms(static_cast<uint32_t>(piece), s->stop);
            left -= piece;
            if (stop_requested(s))
                return WAIT_STOPPED;
        } while (left >= 1.0);
    } else if (gap_ms > 2.0) {
        const double left = gap_ms - 2.0;
        wakeup *wake = s->control ? &s->control->wake : nullptr;
        for (;;) {
            uint32_t now = s->timing->now_ms();
            double remaining = left - static_cast<int32_t>(now - from);
            if (remaining < 1.0)
                break;
            bool mark_ahead = s->progress && s->next_mark < due_units;
            if (mark_ahead && reached(now, due_of(s->line, s->next_mark))) {
                call_progress(s, s->next_mark);
                if (asked(s))
                    return WAIT_ASKED;
                continue;
            }
            double piece = remaining < longest_sleep_ms ? remaining : longest_sleep_ms;
            if (mark_ahead) {
                double until_mark = static_cast<int32_t>(due_of(s->line, s->next_mark) - now);
                piece = until_mark < piece ? (until_mark > 1 ? until_mark : 1) : piece;
            }
            s->timing->sleep_or_wake(static_cast<uint32_t>(piece), s->stop, wake);
            if (stop_requested(s))
                return WAIT_STOPPED;
            if (asked(s))
                return WAIT_ASKED;
        }
    }
    while (not_yet(s->timing->now_ms(), due)) {
        if (stop_requested(s))
            return WAIT_STOPPED;
        if (asked(s))
            return WAIT_ASKED;
    }
    return stop_requested(s) ? WAIT_STOPPED : WAIT_DUE;
}

}  // namespace smf
