/*
 * A take is a message_sink that gathers the messages of one recording. keep appends each message's
 * bytes to one shared byte vector and adds an entry with its stamp, offset and length. follow
 * tracks, for channel messages only, which keys sound and which of three pedals are down on each
 * channel. end_at appends note-offs and pedal releases for whatever is still held at the stop.
 */
#include "take.h"

namespace smf {

// Gives the static array storage, so indexing it links under pre-C++17 rules.
constexpr uint8_t take::pedals[3];

void take::keep(uint64_t stamp_us, const uint8_t *data, size_t length)
{
    // Stamps of 100 then 90 are both kept at 100.
    if (!messages.empty() && stamp_us < messages.back().stamp_us)
        stamp_us = messages.back().stamp_us;  // the file's time only runs forward
    // The offset is taken before the insert, so it is where this message's bytes begin.
    messages.push_back({stamp_us, bytes.size(), static_cast<uint32_t>(length)});
    bytes.insert(bytes.end(), data, data + length);
}

// Notes and pedals as the receiver would hold them after this message.
void take::follow(const uint8_t *data, uint32_t length)
{
    const int kind = data[0] & 0xF0, channel = data[0] & 0x0F;
    // Two-byte messages such as program change hold no note or pedal, so they are ignored.
    if (length < 3)
        return;
    // A note-on with velocity 0 counts as a note-off.
    if (kind == 0x90 && data[2] > 0) {
        sounding[channel][data[1]] = true;
        last_note = data[1];
        last_channel = channel;
    } else if (kind == 0x80 || kind == 0x90) {
        sounding[channel][data[1]] = false;
    } else if (kind == 0xB0) {
        for (int p = 0; p < 3; ++p)
            if (data[1] == pedals[p])
                pedal_down[channel][p] = data[2] >= 64;
        // These controllers clear the channel's sounding notes but leave its pedals as they are.
        if (data[1] == 120 || data[1] == 123)  // all sound off, all notes off
            for (bool &key : sounding[channel])
                key = false;
    }
}

void take::on_short(uint64_t stamp_us, const uint8_t *data, uint32_t length)
{
    keep(stamp_us, data, length);
    // Only channel messages are followed; system messages are kept but change no state.
    if (data[0] < 0xF0)
        follow(data, length);
}

void take::on_sysex(uint64_t stamp_us, const uint8_t *data, size_t length)
{
    keep(stamp_us, data, length);
}

void take::on_realtime(uint64_t stamp_us, uint8_t byte)
{
    if (keep_realtime)
        keep(stamp_us, &byte, 1);
}

void take::end_at(uint64_t stop_us)
{
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t key = 0; key < 128; ++key) {
            if (!sounding[channel][key])
                continue;
            // Note-offs use release velocity 64; each channel's notes are released before its
            // pedals.
            const uint8_t off[3] = {static_cast<uint8_t>(0x80 | channel), key, 64};
            keep(stop_us, off, 3);
            sounding[channel][key] = false;
        }
        for (int p = 0; p < 3; ++p) {
            if (!pedal_down[channel][p])
                continue;
            const uint8_t up[3] = {static_cast<uint8_t>(0xB0 | channel), pedals[p], 0};
            keep(stop_us, up, 3);
            pedal_down[channel][p] = false;
        }
    }
}

}  // namespace smf
