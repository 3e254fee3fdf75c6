// The clock's arithmetic. Sums saturate rather than wrap: a song whose time runs past the range
// (millennia of ticks) keeps its last time instead of jumping back.
#include "timing.h"

#include "midi_bytes.h"

namespace smf {

namespace {

int64_t multiply_saturating(int64_t a, int64_t b)
{
    int64_t product;
    return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}

int64_t ticks_since(uint64_t tick, uint64_t origin)
{
    uint64_t ticks = tick > origin ? tick - origin : 0;
    return ticks > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(ticks);
}

int64_t units_at(const song_clock &clock, uint64_t tick)
{
    return add_saturating(clock.origin_units, multiply_saturating(ticks_since(tick, clock.origin_tick), clock.rate));
}

}  // namespace

void clock_start(song_clock *clock, uint16_t division)
{
    *clock = song_clock{};
    if (!(division & 0x8000) && list_division % division == 0) {
        clock->exact = true;
        clock->factor = list_division / division;
        return;
    }
    if (division & 0x8000) {
        int frames = -static_cast<int8_t>(division >> 8);
        int64_t ticks_per_frame = division & 0xFF;
        if (frames == 29) {  // 30000/1001 frames a second: a tick is 1001000000 / 30000 / tpf us
            clock->rate = 100100;
            clock->per_us = 3 * ticks_per_frame;
        } else {
            clock->rate = 1000000;
            clock->per_us = frames * ticks_per_frame;
        }
        return;
    }
    clock->follows_tempo = true;
    clock->per_us = division;
    clock->rate = default_tempo;
}

int64_t clock_list_time(const song_clock &clock, uint64_t tick)
{
    if (clock.exact)
        return multiply_saturating(ticks_since(tick, 0), clock.factor);
    return units_at(clock, tick) / (clock.per_us * 10);
}

void clock_set_tempo(song_clock *clock, uint64_t tick, uint32_t tempo)
{
    if (clock->exact || !clock->follows_tempo)
        return;
    clock->origin_units = units_at(*clock, tick);
    clock->origin_tick = tick;
    clock->rate = tempo;
}

void clock_restart(song_clock *clock, uint64_t tick)
{
    clock_set_tempo(clock, tick, default_tempo);
}

}  // namespace smf
