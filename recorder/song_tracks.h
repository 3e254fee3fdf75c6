// What merging needs of a Standard MIDI File: its division, its track chunks as they are, and
// its tempo map, to turn a time into the song's ticks.
#ifndef RECORDER_SONG_TRACKS_H
#define RECORDER_SONG_TRACKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace smf {

struct song_tracks {
    uint16_t division = 0;
    std::vector<std::pair<size_t, size_t>> chunks;  // each MTrk chunk whole (header included): offset, size
    std::vector<std::pair<uint64_t, uint32_t>> tempos;  // (tick, microseconds a quarter), by tick
};

// Reads bytes as a format 0 or 1 file; false with *problem saying what is wrong.
bool read_song_tracks(const std::vector<uint8_t> &bytes, song_tracks *song, std::string *problem);

// The song's tick (rounded to the nearest) at us microseconds from its start.
uint64_t song_tick_at(const song_tracks &song, uint64_t us);

}  // namespace smf

#endif
