// Facts of the MIDI byte stream and the event list that every part of the library reads: the
// list's ticks a quarter note, a channel message's length, a set-tempo value, a variable-length
// quantity, and sums of song time that saturate. Internal: not installed.
#ifndef WRITER_MIDI_BYTES_H
#define WRITER_MIDI_BYTES_H

#include <cstddef>
#include <cstdint>

namespace smf {

// Every event list, written or loaded, counts this many ticks a quarter note.
constexpr int32_t list_division = 480;
// Microseconds a quarter note until a song sets its tempo.
constexpr int32_t default_tempo = 500000;

// The length of a channel message by its status byte: two for program change and channel
// pressure, three for the others; 0 for a byte that starts none.
inline uint32_t channel_message_length(uint8_t status)
{
    switch (status & 0xF0) {
    case 0xC0: case 0xD0: return 2;
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: return 3;
    default: return 0;
    }
}

// A set-tempo event's three bytes, most significant first.
inline int32_t tempo_of_bytes(const uint8_t *bytes)
{
    return bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

// A variable-length quantity of at most four bytes from the available ones: its value and the
// bytes it took. False when it runs past them or past four bytes.
inline bool read_quantity(const uint8_t *bytes, size_t available, uint32_t *value, size_t *used)
{
    uint32_t result = 0;
    for (size_t i = 0; i < 4 && i < available; ++i) {
        result = result << 7 | (bytes[i] & 0x7F);
        if (!(bytes[i] & 0x80)) {
            *value = result;
            *used = i + 1;
            return true;
        }
    }
    return false;
}

// Song times far beyond any real song (millennia) keep the largest value instead of wrapping.
inline int64_t add_saturating(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

}  // namespace smf

#endif
