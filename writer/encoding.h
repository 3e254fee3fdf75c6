// The writer's own encodings of integers: the delta's variable-length quantity and big-endian
// bytes. Every call inside the library uses these, never the public vlq_encode and reverse_bytes
// (writer/public_helpers.cpp): a program that defines functions of those names for itself then
// changes nothing the library writes, shared or static.
#ifndef WRITER_ENCODING_H
#define WRITER_ENCODING_H

#include <cstdint>

namespace smf {

// The variable-length quantity for value (0 to SMF_MAX_DELTA) in out (room for four bytes);
// returns the number of bytes written, 1 to 4.
inline int vlq_encode(uint8_t *out, int32_t value)
{
    if (value >= 0 && value < 0x80) {  // most deltas: one byte
        out[0] = static_cast<uint8_t>(value);
        return 1;
    }
    int n = 0;
    for (int shift = 21; shift > 0; shift -= 7) {
        int32_t high = value >> shift;
        if (high > 0)
            out[n++] = static_cast<uint8_t>((high & 0x7F) | 0x80);
    }
    out[n++] = static_cast<uint8_t>(value & 0x7F);
    return n;
}

// Reverses count bytes in place.
inline void reverse_bytes(uint8_t *buffer, int count)
{
    for (int i = 0, j = count - 1; i < j; ++i, --j) {
        uint8_t t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
}

}  // namespace smf

#endif
