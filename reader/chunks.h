// The file's outer form: an optional RIFF RMID wrapper, the header chunk, and where each track
// chunk's events lie. Chunks of other kinds are passed over.
#ifndef READER_CHUNKS_H
#define READER_CHUNKS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "load_context.h"

namespace smf {

// The file's integers: big-endian in MIDI chunks (count bytes), little-endian in RIFF chunks.
uint32_t big_endian(const uint8_t *p, int count);
uint32_t little_endian32(const uint8_t *p);

struct track_span {
    size_t begin;      // offset of the track's first event byte in the file
    size_t end;        // offset just past its last byte
    uint32_t missing;  // bytes the track's length promises past the file's end; 0 for a whole track
};

struct song_layout {
    int format;                      // 0, 1 or 2
    uint16_t division;               // as the header holds it: ticks per quarter, or SMPTE
    size_t division_offset;          // where the division lies, for messages
    std::vector<track_span> tracks;  // in file order, at least one
};

// Reads the wrapper and header and finds the tracks. False, with the refusal written, when the
// file cannot be played. A last track whose length runs past the file's end is given the bytes
// there are, with missing saying how many are not; reading its events decides whether it ends
// where an event ends (played, with a warning) or inside one (refused).
bool read_layout(const load_context &context, song_layout *layout);

}  // namespace smf

#endif
