/*
 * Splits a message into pieces of at most a given size and times each piece from its offset.
 */
#include "sysex_pieces.h"

namespace smf {

size_t piece_count(size_t length, size_t most)
{
    // Rounds up: 600 bytes at 256 a piece give 2 + 1 = 3.
    return length / most + (length % most != 0);
}

byte_span piece_at(size_t length, size_t most, size_t index)
{
    size_t offset = index * most;
    size_t left = length - offset;
    return {offset, left < most ? left : most};
}

uint64_t piece_due_us(size_t offset)
{
    constexpr uint64_t cable_us_per_byte = 320;  // ten bits a byte at 31,250 baud
    // An offset of 1280 is due at (1280 - 1024) * 320 = 81920 microseconds.
    return offset <= alsa_sysex_head_start ? 0 : (offset - alsa_sysex_head_start) * cable_us_per_byte;
}

}  // namespace smf
