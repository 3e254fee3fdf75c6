/*
 * Checks a whole song file against the fixed header, then walks the single track event by event.
 * It stops at the first problem and returns it as text, with the offset where it starts. A reader
 * over the shared byte vector carries the position and the end. read_vlq and each branch of
 * check_song advance that position, and every branch learns an event's length before its bytes are
 * checked and copied out. Events are appended as they are parsed, so on failure the caller's
 * vector holds those read before the fault.
 */
#include "smf_check.h"

#include <cstdio>

namespace {

struct reader {
    const std::vector<uint8_t> &bytes;
    size_t at;
    size_t end;

    // True when count more bytes remain before end; every read is preceded by this, so no read
    // passes the vector.
    bool has(size_t count) const { return at + count <= end; }
};

// A variable-length quantity of one to four bytes; false when longer or cut off.
bool read_vlq(reader &r, uint32_t *value)
{
    *value = 0;
    // Seven bits per byte, most significant first, and a set top bit means another byte follows;
    // e.g. 81 40 gives (1 << 7) | 0x40 = 192.
    for (int i = 0; i < 4; ++i) {
        if (!r.has(1)) return false;
        uint8_t byte = r.bytes[r.at++];
        *value = (*value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    // A fourth byte with its top bit still set would need a fifth, which this reader rejects.
    return false;
}

std::string at_offset(const char *what, size_t offset)
{
    // snprintf truncates rather than overflows; the longest message here plus a 20-digit offset
    // fits well within 96 bytes.
    char text[96];
    std::snprintf(text, sizeof text, "%s at offset %zu", what, offset);
    return text;
}

}  // namespace

std::string check_song(const std::vector<uint8_t> &file, std::vector<checked_event> *events)
{
    static const uint8_t header[18] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    // 22 bytes are the 18 fixed ones plus the four-byte track length, so anything shorter cannot
    // even hold the length.
    if (file.size() < 22) return "shorter than its header";
    for (size_t i = 0; i < sizeof header; ++i)
        if (file[i] != header[i]) return at_offset("header differs", i);
    // Big-endian; tying it to the bytes that follow makes both trailing data and a short track
    // fail here, before any event is read.
    uint32_t length = uint32_t(file[18]) << 24 | uint32_t(file[19]) << 16 | uint32_t(file[20]) << 8 | file[21];
    if (length != file.size() - 22) return "track length differs from the bytes that follow";

    events->clear();
    // The walk starts right after the length and ends at the file's end, which the length check
    // has made the track's end.
    reader r{file, 22, file.size()};
    bool ended = false;
    while (r.at < r.end) {
        // Any byte after the end-of-track meta event fails, so that event must be the last one.
        if (ended) return at_offset("event after the end of track", r.at);
        size_t start = r.at;
        uint32_t delta;
        if (!read_vlq(r, &delta)) return at_offset("bad delta", start);
        if (!r.has(1)) return at_offset("delta without event", start);
        size_t event_start = r.at;
        // There is no running status: a data byte where a status should be fails as not a status
        // byte.
        uint8_t status = file[r.at++];
        size_t data = 0;
        if (status >= 0x80 && status < 0xF0) {
            // Program change and channel pressure carry one data byte; the other channel messages
            // carry two.
            data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        } else if (status == 0xFF) {
            if (!r.has(1)) return at_offset("meta event cut off", event_start);
            uint8_t type = file[r.at++];
            uint32_t size;
            if (!read_vlq(r, &size)) return at_offset("bad meta length", event_start);
            data = size;
            if (type == 0x2F) {
                if (size != 0) return at_offset("end of track with data", event_start);
                ended = true;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t size;
            if (!read_vlq(r, &size)) return at_offset("bad system exclusive length", event_start);
            data = size;
        } else {
            // Bytes below 0x80, and system bytes other than F0, F7 and FF, are refused.
            return at_offset("not a status byte", event_start);
        }
        if (!r.has(data)) return at_offset("event cut off", event_start);
        for (size_t i = 0; i < data; ++i)
            if (status < 0xF0 && (file[r.at + i] & 0x80)) return at_offset("data byte above 127", r.at + i);
        r.at += data;
        // The stored event runs from the status byte to its last data byte, without the delta; a
        // delta of at most 28 bits always fits in int32.
        events->push_back({static_cast<int32_t>(delta), std::vector<uint8_t>(file.begin() + event_start, file.begin() + r.at)});
    }
    // A track that runs out without end of track fails here, and so does an empty one.
    if (!ended) return "no end of track";
    return "";
}
