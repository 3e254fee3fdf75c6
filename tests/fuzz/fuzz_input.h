// Reads fuzzer bytes as a stream of small values; past the end it yields zeros.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

struct fuzz_input {
    const uint8_t *data;
    size_t size;
    size_t at;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return static_cast<int32_t>(v);
    }
    // Mostly small values, sometimes anything: the interesting cases are near the edges.
    int32_t ticks()
    {
        uint8_t kind = byte();
        if (kind < 200) return kind;
        if (kind < 250) return static_cast<int32_t>(byte()) << 8 | byte();
        return word();
    }
};

#endif
