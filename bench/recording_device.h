// A MIDI output device for benchmarks: it takes every message at once and stamps it with
// CLOCK_MONOTONIC on arrival, so the figures measure the player and the clock, not a driver.
#ifndef BENCH_RECORDING_DEVICE_H
#define BENCH_RECORDING_DEVICE_H

#include <cstdint>
#include <vector>

#include <memory>

#include "device.h"
#include "smf_player.h"
#include "smf_writer.h"

struct recording {
    std::vector<int64_t> arrival_ns;  // one per short or long message
    int64_t first_reset_ns = -1;      // the player reads its start time just before this
    uint32_t first_reset_clock_ms = 0;
};

// Plays writer from its start on the recording device, on the system's clock, quietly.
int recording_play(const smf_writer *writer);

// The same with the caller's request (a progress callback, a tempo) and, unless null, under a
// player's control (smf::player_create).
int recording_play_with(const smf_writer *writer, smf_playback *request, smf_player *player);

// A recording device of its own, for a benchmark that plays through smf::play_song itself:
// on_reset (may be null) is called at each reset.
std::unique_ptr<smf::device> recording_device_new(void (*on_reset)());

// What the device has recorded since the last recording_clear().
recording &recording_now();
void recording_clear();
int64_t monotonic_ns();

#endif
