#include "synth_messages.h"

#include <new>

#include "../../device.h"

namespace smf {

namespace {

// FluidSynth reads a system exclusive message without its F0 and F7: with them it would find
// no manufacturer it knows and do nothing.
bool apply_sysex(fluid_synth_t *synth, const uint8_t *bytes, size_t length)
{
    const uint8_t *body = bytes + 1;
    size_t body_length = length - 1;
    if (body_length > 0 && body[body_length - 1] == 0xF7)
        --body_length;
    if (body_length == 0)
        return true;
    fluid_synth_sysex(synth, reinterpret_cast<const char *>(body), static_cast<int>(body_length),
                      nullptr, nullptr, nullptr, 0);
    return true;
}

}  // namespace

bool synth_message_complete(const uint8_t *bytes, size_t length)
{
    if (length == 0 || !(bytes[0] & 0x80))
        return false;
    return bytes[0] >= 0xF0 || length >= channel_message_length(bytes[0]);
}

bool apply_synth_message(fluid_synth_t *synth, const uint8_t *bytes, size_t length)
{
    if (!synth_message_complete(bytes, length))
        return false;
    uint8_t status = bytes[0];
    if (status == 0xF0)
        return apply_sysex(synth, bytes, length);
    if (status > 0xF0)
        return true;

    // The synthesizer's own result is not the device's concern: a note on a channel whose
    // program has no instrument fails there, yet the message was delivered.
    int channel = status & 0x0F;
    int data1 = bytes[1] & 0x7F;
    int data2 = length > 2 ? bytes[2] & 0x7F : 0;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90: fluid_synth_noteon(synth, channel, data1, data2); break;  // velocity 0 is a note-off
    case 0xA0: fluid_synth_key_pressure(synth, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    }
    return true;
}

join_result join_sysex(sysex_joiner *joiner, const uint8_t *bytes, size_t length, const uint8_t **message,
                       size_t *message_length)
{
    *message = bytes;
    *message_length = length;
    if (length == 0)
        return join_result::apply;  // refused as incomplete by the caller
    uint8_t first = bytes[0];
    bool ends = bytes[length - 1] == 0xF7;
    if (first >= 0xF8)
        return join_result::apply;
    bool continues = !(first & 0x80) || first == 0xF7;
    if (!continues) {
        joiner->open = false;
        joiner->pending.clear();
        if (first != 0xF0 || ends)
            return join_result::apply;
    }
    if (continues && !joiner->open)
        return join_result::hold;
    try {
        joiner->pending.insert(joiner->pending.end(), bytes, bytes + length);
    } catch (const std::bad_alloc &) {
        joiner->open = false;
        joiner->pending.clear();
        return join_result::refuse;
    }
    joiner->open = !ends;
    if (joiner->open)
        return join_result::hold;
    *message = joiner->pending.data();
    *message_length = joiner->pending.size();
    return join_result::apply;
}

}  // namespace smf
