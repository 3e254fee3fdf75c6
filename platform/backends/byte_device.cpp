#include "byte_device.h"

namespace smf {

// A short message goes as the channel message its status starts (one that none starts is not
// sent). It fails only when nothing takes the device's messages any more (the server or the
// synthesizer is gone): it says so, as a system driver does for a device that was unplugged. A
// long message may be refused for itself (its size), and the device goes on.
int byte_device::send(const uint8_t *bytes, uint32_t length, uint32_t due_ms, message_kind kind)
{
    if (kind == MESSAGE_LONG) {
        if (length == 0)
            return DEVICE_FAILED;
        return send_bytes(bytes, length, {true, due_ms}) ? DEVICE_OK : DEVICE_FAILED;
    }
    const uint32_t message = packed_short(bytes, length);
    const uint8_t whole[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    const uint32_t used = channel_message_length(whole[0]);
    if (used == 0)
        return DEVICE_FAILED;
    return send_bytes(whole, used, {true, due_ms}) ? DEVICE_OK : DEVICE_GONE;
}

// Each controller, with value 0, on every channel in turn.
int byte_device::send_to_all_channels(std::initializer_list<uint8_t> controllers)
{
    bool ok = true;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t controller : controllers) {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            ok = send_bytes(message, 3, {false, 0}) && ok;
        }
    }
    return ok ? DEVICE_OK : DEVICE_FAILED;
}

// All Sound Off, All Notes Off and the sustain pedal released.
int byte_device::silence()
{
    return send_to_all_channels({120, 123, 64});
}

// All Notes Off and the sustain pedal released, without All Sound Off: notes end with their
// release and the reverb they fed dies away.
int byte_device::release()
{
    return send_to_all_channels({123, 64});
}

}  // namespace smf
