/*
 * Reads just enough of a Standard MIDI File to merge into it. read_song_tracks checks the MThd
 * header and notes each MTrk chunk's offset and size, header included. collect_tempos walks each
 * chunk's events and keeps every set-tempo event with its absolute tick. The tempo list is then
 * stably sorted by tick. song_tick_at turns microseconds into song ticks from the division and
 * that list: at a fixed frame rate for SMPTE divisions, or by stepping through tempo segments
 * otherwise.
 */
#include "song_tracks.h"

#include <algorithm>

namespace smf {

namespace {

// The most significant byte comes first: 00 00 01 E0 gives 480.
uint32_t big_endian(const uint8_t *p, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[i];
    return value;
}

// A variable-length quantity at *at, within end; false when it runs past the end.
bool read_vlq(const uint8_t *data, size_t end, size_t *at, uint32_t *value)
{
    *value = 0;
    // At most four bytes, which is 28 bits; a fourth byte that still has its continuation bit
    // fails. For example, 81 00 gives 128.
    for (int i = 0; i < 4; ++i) {
        if (*at >= end)
            return false;
        const uint8_t byte = data[(*at)++];
        *value = *value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The set-tempo events of one track chunk's events (from begin to end).
bool collect_tempos(const uint8_t *data, size_t begin, size_t end, song_tracks *song)
{
    size_t at = begin;
    uint64_t tick = 0;
    uint8_t running = 0;
    // tick accumulates the deltas, so each tempo is stored at its absolute tick within the chunk.
    while (at < end) {
        uint32_t delta, length;
        if (!read_vlq(data, end, &at, &delta) || at >= end)
            return false;
        tick += delta;
        uint8_t status = data[at];
        // A data byte in the status position reuses the running status without consuming it; with
        // no running status the track is unreadable.
        if (status & 0x80)
            ++at;
        else if (running)
            status = running;
        else
            return false;
        if (status == 0xFF) {
            if (at >= end)
                return false;
            const uint8_t type = data[at++];
            if (!read_vlq(data, end, &at, &length) || length > end - at)
                return false;
            // A set-tempo event is kept only at its standard 3-byte length; its value is
            // microseconds a quarter note.
            if (type == 0x51 && length == 3)
                song->tempos.push_back({tick, big_endian(data + at, 3)});
            // The walk stops at end of track; any bytes after it in the chunk are ignored.
            if (type == 0x2F)
                return true;
            at += length;
        } else if (status == 0xF0 || status == 0xF7) {
            if (!read_vlq(data, end, &at, &length) || length > end - at)
                return false;
            at += length;
            // System exclusive cancels running status, so a data byte right after it fails.
            running = 0;
        } else if (status < 0xF0) {
            running = status;
            // Program change and channel pressure carry one data byte; every other channel message
            // carries two.
            const size_t data_bytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (data_bytes > end - at)
                return false;
            at += data_bytes;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool read_song_tracks(const std::vector<uint8_t> &bytes, song_tracks *song, std::string *problem)
{
    const uint8_t *data = bytes.data();
    if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd") {
        *problem = "not a Standard MIDI File";
        return false;
    }
    const uint32_t header = big_endian(data + 4, 4);
    const uint32_t format = big_endian(data + 8, 2);
    const uint32_t count = big_endian(data + 10, 2);
    song->division = static_cast<uint16_t>(big_endian(data + 12, 2));
    // A header shorter than 6 bytes, format 2 or a zero division is refused.
    if (header < 6 || format > 1 || song->division == 0) {
        *problem = format > 1 ? "format 2" : "bad header";
        return false;
    }
    // Chunks start after the header's stated length, so a longer header is skipped.
    size_t at = 8 + static_cast<size_t>(header);
    // The walk stops at the header's track count or when fewer than 8 bytes remain; trailing bytes
    // are ignored.
    while (song->chunks.size() < count && at + 8 <= bytes.size()) {
        const size_t length = big_endian(data + at + 4, 4);
        // The length is compared with what remains rather than added to the offset, which avoids
        // overflow.
        if (length > bytes.size() - at - 8) {
            *problem = "a track runs past the end of the file";
            return false;
        }
        // Chunks that are not MTrk are skipped and not counted as tracks.
        if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "MTrk") {
            song->chunks.push_back({at, length + 8});
            if (!collect_tempos(data, at + 8, at + 8 + length, song)) {
                *problem = "a track cannot be read";
                return false;
            }
        }
        at += 8 + length;
    }
    if (song->chunks.empty()) {
        *problem = "no track";
        return false;
    }
    // A stable sort keeps the file's order among tempos on the same tick; in song_tick_at the last
    // of them wins.
    std::stable_sort(song->tempos.begin(), song->tempos.end(),
                     [](const std::pair<uint64_t, uint32_t> &a, const std::pair<uint64_t, uint32_t> &b) {
                         return a.first < b.first;
                     });
    return true;
}

uint64_t song_tick_at(const song_tracks &song, uint64_t us)
{
    if (song.division & 0x8000) {
        // SMPTE: frames a second (29 is 29.97) times ticks a frame.
        const int frames = -static_cast<int8_t>(song.division >> 8);
        const uint64_t per_frame = song.division & 0xFF;
        const uint64_t rate_milli = frames == 29 ? 29970 : static_cast<uint64_t>(frames) * 1000;
        // At 25 frames and 40 ticks a frame: 1,000,000 us gives (1e6 × 25000 × 40 + 5e8) / 1e9 =
        // 1000 ticks.
        return (us * rate_milli * per_frame + 500000000) / 1000000000;
    }
    const uint64_t division = song.division;
    // Before any set-tempo event the tempo is 500,000 us a quarter note.
    uint64_t tick = 0, at_us = 0, tempo = 500000;
    for (const auto &change : song.tempos) {
        // The time the current tempo lasts until the next change: 960 ticks at division 480 and
        // tempo 500,000 is 1,000,000 us.
        const uint64_t span_us = (change.first - tick) * tempo / division;
        if (us < at_us + span_us)
            break;
        at_us += span_us;
        tick = change.first;
        // A zero tempo is taken as 1 so that the division below never divides by zero.
        tempo = change.second ? change.second : 1;
    }
    // Rounded to the nearest tick: 1,000,000 us past the segment at division 480 and tempo 500,000
    // gives (480,000,000 + 250,000) / 500,000 = 960.
    return tick + ((us - at_us) * division + tempo / 2) / tempo;
}

}  // namespace smf
