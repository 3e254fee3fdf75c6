// Standard MIDI Files put together byte by byte in the tests, and a loaded list taken apart
// again into deltas and bytes.
#ifndef TESTS_READER_SONG_BYTES_H
#define TESTS_READER_SONG_BYTES_H

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "temp_files.h"

using bytes = std::vector<uint8_t>;

inline bytes join(std::initializer_list<bytes> parts)
{
    bytes all;
    for (const bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline bytes big_endian(uint32_t value, int count)
{
    bytes out;
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

inline bytes quantity(uint32_t value)
{
    uint8_t out[4];
    int n = vlq_encode(out, static_cast<int32_t>(value));
    return bytes(out, out + n);
}

inline bytes chunk(const char *id, const bytes &body)
{
    return join({bytes(id, id + 4), big_endian(static_cast<uint32_t>(body.size()), 4), body});
}

inline bytes header(int format, int tracks, uint16_t division)
{
    return chunk("MThd", join({big_endian(format, 2), big_endian(tracks, 2), big_endian(division, 2)}));
}

inline bytes track(const char *hex) { return chunk("MTrk", hex_bytes(hex)); }
inline bytes track(const bytes &events) { return chunk("MTrk", events); }

// A last track whose length claims `missing` bytes more than the file goes on for.
inline bytes cut_track(const char *hex, uint32_t missing)
{
    bytes events = hex_bytes(hex);
    return join({bytes{'M', 'T', 'r', 'k'}, big_endian(static_cast<uint32_t>(events.size()) + missing, 4), events});
}

// An SMPTE division: frames per second (24, 25, 29 for 29.97, 30) and ticks per frame.
inline uint16_t smpte(int frames, int ticks_per_frame)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(-frames) << 8) | ticks_per_frame);
}

// The bytes written to a fresh temporary file; its path.
inline std::string temp_file_of(const bytes &contents, const std::string &name)
{
    std::string path = temp_path(name);
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out) {
        if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), out);
        std::fclose(out);
    }
    return path;
}

struct record {
    int32_t delta;
    bytes event;
    bool operator==(const record &o) const { return delta == o.delta && event == o.event; }
};

inline std::ostream &operator<<(std::ostream &out, const record &r)
{
    out << "{" << r.delta << ":";
    size_t shown = r.event.size() < 12 ? r.event.size() : 12;
    for (size_t i = 0; i < shown; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        out << ' ' << digits[r.event[i] >> 4] << digits[r.event[i] & 15];
    }
    if (shown < r.event.size()) out << " ... (" << r.event.size() << " bytes)";
    return out << "}";
}

// The event's bytes as the record holds them, by its length.
inline bytes record_bytes(const smf_event *e)
{
    bytes out{e->status, e->data1, e->data2};
    if (e->length > 3 && e->extra) out.insert(out.end(), e->extra, e->extra + (e->length - 3));
    out.resize(e->length);
    return out;
}

inline std::vector<record> records_of(const smf_writer *list)
{
    std::vector<record> out;
    for (const smf_event *e = list->head; e; e = e->next) out.push_back(record{e->delta, record_bytes(e)});
    return out;
}

// Each record's due time in whole milliseconds, as the player computes it: 480 ticks to the
// quarter note, tempo 500000 until a set-tempo record, delta x tempo summed exactly.
inline std::vector<int64_t> due_ms_of(const smf_writer *list)
{
    std::vector<int64_t> due;
    int64_t units = 0, tempo = 500000;
    for (const smf_event *e = list->head; e; e = e->next) {
        units += int64_t{e->delta} * tempo;
        due.push_back(units / (480 * 1000));
        if (e->status == 0xFF && e->data1 == 0x51 && e->extra)
            tempo = e->extra[0] * 65536 + e->extra[1] * 256 + e->extra[2];
    }
    return due;
}

#endif
