// The songs the timing benchmarks play, and the exact song time of every message in them.
#ifndef BENCH_BENCH_SONGS_H
#define BENCH_BENCH_SONGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "smf_writer.h"

struct song_plan {
    std::string name;
    smf_writer *writer;
    std::string path;
    std::vector<int64_t> exact_ns;  // song time of each channel message from the first event
};

// Song time of every channel message in the writer's list, in nanoseconds, exactly.
std::vector<int64_t> exact_times(const smf_writer *writer);

// Whole, small and fractional gaps and tempo changes, from a fixed seed: events messages.
song_plan mixed_song(int events);

// Triplet eighths at 120 a quarter for the given minutes.
song_plan long_song(int minutes);

// Three-note chords (note-ons together, then note-offs together), count of them, 250 ms apart.
song_plan chord_song(int count);

// The demo melody (app/demo_song).
song_plan demo_song();

// Closes the song's writer and removes its file.
void song_close(song_plan &plan);

#endif
