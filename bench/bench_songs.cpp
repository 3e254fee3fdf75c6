/*
 * Builds the benchmark songs in writers bound to temporary files and computes, from each writer's
 * event list, the exact song time of every channel message. Each builder opens its file through
 * open_song, appends events, then fills exact_ns by walking the finished list. song_close ends the
 * writer and deletes the file.
 */
#include "bench_songs.h"

#include <cstdio>
#include <random>
#include <unistd.h>

#include "demo_song.h"

namespace {

void add_event(smf_writer *w, int32_t ticks, int index)
{
    smf_advance(w, ticks);
    // Even indexes sound key 60 and odd ones release it, so messages alternate note-on and
    // note-off on channel 0.
    smf_message3(w, index % 2 ? 0x80 : 0x90, 0, 60, 100);
}

// Each song writes a file of its own in /tmp, named by the process so that runs side by side
// do not share one.
song_plan open_song(const char *name)
{
    song_plan plan{name, nullptr, "/tmp/timing_bench_" + std::string(name) + "_" +
                                      std::to_string(static_cast<long>(getpid())) + ".mid", {}};
    plan.writer = smf_open(plan.path.c_str());
    return plan;
}

}  // namespace

std::vector<int64_t> exact_times(const smf_writer *writer)
{
    std::vector<int64_t> times;
    // 500000 us a quarter holds until the first tempo event.
    int64_t tempo = 500000;
    int64_t units = 0;  // delta x tempo summed; 480 of them per microsecond
    for (const smf_event *e = writer->head; e; e = e->next) {
        // Each delta is priced at the tempo in force before its event, so a tempo event changes
        // only the gaps after it. Summing exact products and dividing once avoids building up
        // rounding: 160 ticks at 500000 give 80000000 units, and 80000000 x 1000 / 480 = 166666666
        // ns.
        units += static_cast<int64_t>(e->delta) * tempo;
        if (e->status == 0xFF && e->data1 == 0x51 && e->extra)
            tempo = e->extra[0] * 65536 + e->extra[1] * 256 + e->extra[2];
        else if (e->status < 0xF0)
            times.push_back(units * 1000 / 480);
    }
    return times;
}

song_plan mixed_song(int events)
{
    song_plan plan = open_song("mixed");
    std::mt19937 random(20261212);
    // At 480000 us a quarter one tick is one millisecond.
    const int32_t whole_ms[] = {0, 0, 1, 1, 2, 2, 3, 3, 5, 5, 10, 10, 50, 125, 500};
    const int32_t at_499680[] = {48, 120, 48, 120, 480};  // 49.97, 124.92, 499.68 ms
    int n = 0;
    // Each round holds up to 40 whole-millisecond gaps, 10 triplet eighths, then 10 gaps at
    // 499680, all from a fixed seed. Tempo events are written even when the count runs out
    // mid-round.
    while (n < events) {
        smf_put_tempo(plan.writer, 480000);
        for (int i = 0; i < 40 && n < events; ++i, ++n)
            add_event(plan.writer, whole_ms[random() % 15], n);
        smf_put_tempo(plan.writer, 500000);  // triplet eighths: 160 ticks, 166.67 ms
        for (int i = 0; i < 10 && n < events; ++i, ++n)
            add_event(plan.writer, 160, n);
        smf_put_tempo(plan.writer, 499680);
        for (int i = 0; i < 10 && n < events; ++i, ++n)
            add_event(plan.writer, at_499680[random() % 5], n);
    }
    plan.exact_ns = exact_times(plan.writer);
    return plan;
}

song_plan long_song(int minutes)
{
    song_plan plan = open_song("long");
    // With no tempo event the song stays at 500000: 2 minutes give 720 events, 166.67 ms apart.
    int events = minutes * 60 * 3 * 2;  // triplet eighths at 120 a minute: six a second
    for (int n = 0; n < events; ++n)
        add_event(plan.writer, n == 0 ? 0 : 160, n);
    plan.exact_ns = exact_times(plan.writer);
    return plan;
}

song_plan chord_song(int count)
{
    song_plan plan = open_song("chords");
    const uint8_t keys[3] = {60, 64, 67};
    for (int c = 0; c < count; ++c) {
        for (int k = 0; k < 3; ++k) {
            // Only the first note-on of each later chord carries a gap, so a chord's notes share
            // one tick.
            smf_advance(plan.writer, c > 0 && k == 0 ? 120 : 0);  // 120 ticks: 125 ms at 120 a minute
            smf_message3(plan.writer, 0x90, 0, keys[k], 100);
        }
        for (int k = 0; k < 3; ++k) {
            smf_advance(plan.writer, k == 0 ? 120 : 0);
            smf_message3(plan.writer, 0x80, 0, keys[k], 0);
        }
    }
    plan.exact_ns = exact_times(plan.writer);
    return plan;
}

song_plan demo_song()
{
    song_plan plan = open_song("demo");
    compose_demo_song(plan.writer);
    plan.exact_ns = exact_times(plan.writer);
    return plan;
}

void song_close(song_plan &plan)
{
    smf_close(plan.writer);
    // Cleared so the plan no longer points at the closed writer.
    plan.writer = nullptr;
    std::remove(plan.path.c_str());
}
