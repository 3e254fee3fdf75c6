#include "midi_stream.h"

namespace smf {

uint32_t message_length(uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    switch (status) {
    case 0xF1: case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF6: return 1;
    default: return status >= 0xF8 ? 1 : 0;
    }
}

void midi_stream::end_sysex_broken(message_sink &sink)
{
    in_sysex = false;
    sysex_too_long = false;
    sysex.clear();
    sink.on_broken_sysex();
}

void midi_stream::lose(message_sink &sink)
{
    if (in_sysex)
        end_sysex_broken(sink);
    have = 0;
    running = 0;
}

// A status byte other than a real-time one: it ends whatever was under way.
void midi_stream::begin_status(uint8_t status, uint64_t stamp_us, message_sink &sink)
{
    if (in_sysex && status != 0xF7)
        end_sysex_broken(sink);
    have = 0;
    if (status == 0xF0) {
        running = 0;
        in_sysex = true;
        sysex_too_long = false;
        sysex.assign(1, 0xF0);
        sysex_stamp = stamp_us;
        return;
    }
    if (status == 0xF7) {
        if (!in_sysex)
            return;  // an end with no beginning: nothing to keep
        in_sysex = false;
        if (sysex_too_long) {
            end_sysex_broken(sink);
            return;
        }
        sysex.push_back(0xF7);
        sink.on_sysex(sysex_stamp, sysex.data(), sysex.size());
        sysex.clear();
        return;
    }
    const uint32_t length = message_length(status);
    running = status < 0xF0 ? status : 0;  // system common cancels running status
    if (length == 0)
        return;  // F4, F5: undefined, nothing follows that we could read
    pending[0] = status;
    pending_stamp = stamp_us;
    if (length == 1) {
        sink.on_short(stamp_us, pending, 1);  // tune request
        return;
    }
    have = 1;
    need = length;
}

void midi_stream::feed(const uint8_t *bytes, size_t length, uint64_t stamp_us, message_sink &sink)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        if (byte >= 0xF8) {
            sink.on_realtime(stamp_us, byte);  // leaves everything else as it was
            continue;
        }
        if (byte & 0x80) {
            begin_status(byte, stamp_us, sink);
            continue;
        }
        if (in_sysex) {
            if (sysex.size() >= longest_sysex)
                sysex_too_long = true;
            else
                sysex.push_back(byte);
            continue;
        }
        if (have == 0) {
            if (!running)
                continue;  // a data byte with no status to belong to
            pending[0] = running;
            pending_stamp = stamp_us;
            have = 1;
            need = message_length(running);
        }
        pending[have++] = byte;
        if (have == need) {
            sink.on_short(pending_stamp, pending, need);
            have = 0;
        }
    }
}

}  // namespace smf
