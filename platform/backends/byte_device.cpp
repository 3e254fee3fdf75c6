#include "byte_device.h"

namespace smf {

size_t channel_message_length(uint8_t status)
{
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0:
        return 3;
    default:
        return 0;
    }
}

int byte_device::send_short(uint32_t message, uint32_t due_ms)
{
    const uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    size_t length = channel_message_length(bytes[0]);
    if (length == 0)
        return DEVICE_FAILED;
    // A send fails only when nothing takes the device's messages any more (the server or the
    // synthesizer is gone): say so, as a system driver does for a device that was unplugged.
    return send_bytes(bytes, length, {true, due_ms}) ? DEVICE_OK : DEVICE_GONE;
}

int byte_device::prepare_long(long_message *message)
{
    if (!message || !message->data || message->length == 0)
        return DEVICE_FAILED;
    message->done = 0;
    return DEVICE_OK;
}

int byte_device::send_long(long_message *message, uint32_t due_ms)
{
    if (!send_bytes(message->data, message->length, {true, due_ms}))
        return DEVICE_FAILED;
    mark_long_done(message);
    return DEVICE_OK;
}

int byte_device::unprepare_long(long_message *)
{
    return DEVICE_OK;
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
int byte_device::reset()
{
    return send_to_all_channels({120, 123, 64});
}

// All Notes Off and the sustain pedal released, without All Sound Off: notes end with their
// release and the reverb they fed dies away.
int byte_device::release_notes()
{
    return send_to_all_channels({123, 64});
}

}  // namespace smf
